# Dear ImGui as a static library, built from the source that scripts/deps
# unpacks into build-deps/ (never committed): the core, the SDL2 platform
# back-end, the SDL_Renderer2 and OpenGL3 renderer back-ends and the FreeType
# rasteriser, with 32-bit characters so that every code point has a glyph.
set(ICEBRAND_IMGUI_DIR ${CMAKE_SOURCE_DIR}/build-deps/imgui-1.90.1+ds-1 CACHE PATH "Dear ImGui's unpacked source")
if(NOT EXISTS ${ICEBRAND_IMGUI_DIR}/imgui.h)
    message(FATAL_ERROR "Dear ImGui's source is not in ${ICEBRAND_IMGUI_DIR}: run scripts/deps")
endif()
find_package(Freetype REQUIRED)
add_library(imgui STATIC
    ${ICEBRAND_IMGUI_DIR}/imgui.cpp
    ${ICEBRAND_IMGUI_DIR}/imgui_draw.cpp
    ${ICEBRAND_IMGUI_DIR}/imgui_tables.cpp
    ${ICEBRAND_IMGUI_DIR}/imgui_widgets.cpp
    ${ICEBRAND_IMGUI_DIR}/backends/imgui_impl_sdl2.cpp
    ${ICEBRAND_IMGUI_DIR}/backends/imgui_impl_sdlrenderer2.cpp
    ${ICEBRAND_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp
    ${ICEBRAND_IMGUI_DIR}/misc/freetype/imgui_freetype.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${ICEBRAND_IMGUI_DIR} ${ICEBRAND_IMGUI_DIR}/backends)
target_compile_definitions(imgui PUBLIC IMGUI_USE_WCHAR32 IMGUI_ENABLE_FREETYPE IMGUI_DISABLE_OBSOLETE_FUNCTIONS)
# Third-party code: its warnings are not ours to fix.
target_compile_options(imgui PRIVATE -w)
target_link_libraries(imgui PUBLIC SDL2::SDL2 Freetype::Freetype ${CMAKE_DL_LIBS})
