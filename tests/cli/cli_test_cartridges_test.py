"""The AccuracyCoin drivers through the command line: --acccoin plays the
whole menu and prints the report line, its status saying whether every test
passed; --spam walks to two tests and counts their results."""
import re

from cli_support import check, check_equal, finish, run, shared_cartridge

ACCURACYCOIN = shared_cartridge("AccuracyCoin/AccuracyCoin.nes")
if ACCURACYCOIN:
    r = run([ACCURACYCOIN, "--acccoin"])
    report = [l for l in r.lines() if l.startswith("AccuracyCoin: ")]
    check_equal(len(report), 1, "one report line")
    m = re.match(r"^AccuracyCoin: (\d+)/(\d+) passed, (\d+) failed, (\d+) skipped, (\d+) not run$", report[0])
    check(m is not None, "report line form")
    passed, total, failed, skipped, not_run = map(int, m.groups())
    check_equal(total, 141, "the cartridge's 141 counted tests")
    check_equal(passed + failed + skipped + not_run, total, "every test counted once")
    check_equal(r.status, 1 if failed or not_run else 0, "status follows the report")
    failing = [l for l in r.lines() if l.startswith("  [FAIL]") or l.startswith("  [----]")]
    check_equal(len(failing), failed + not_run, "one line per failing or unrun test")
    mode = [l for l in r.lines() if l.startswith("mode=")]
    check(mode and "TIMEOUT" not in mode[0], "the walker finished without a timeout")
    print(report[0])
    for line in failing:
        print(line)

    r = run([ACCURACYCOIN, "--spam", "0", "0", "--frames", "900", "--spam-seed", "7"])
    check_equal(r.status, 0, "spam run status")
    check("spam: page 1 row 0, results $" in r.out, "spam driver reached its tests")
    check(any(re.match(r"^spam: \d+ results, \d+ passed, \d+ failed$", l) for l in r.lines()), "spam summary line")
    again = run([ACCURACYCOIN, "--spam", "0", "0", "--frames", "900", "--spam-seed", "7"])
    check_equal(again.out, r.out, "the same seed gives the same run")

finish()
