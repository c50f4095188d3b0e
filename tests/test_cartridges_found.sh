#!/bin/sh
# The one test that fails when the shared test cartridges are missing; the
# tests that play them are skipped then, each with a line of its own.
# Usage: test_cartridges_found.sh TESTROMS
[ -d "$1" ] && exit 0
echo "The shared test cartridges are not in $1: every test that plays one is skipped." \
    "Put the shared set there (CI lays ../shared beside the checkout) or configure with -DICEBRAND_TESTROMS=DIR."
exit 1
