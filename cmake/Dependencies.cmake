# Third-party libraries, all from Debian's packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Threads REQUIRED)

# The libraries below the game (engine/base, tables, player record, server client) and the game server's
# request handling, which the fuzz targets also link.
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)

if(NOT CROPTANGLE_FUZZ)
  find_package(CLI11 REQUIRED)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  if(CROPTANGLE_WITH_SDL)
    find_package(SDL2 REQUIRED CONFIG)
    find_package(SDL2_ttf REQUIRED CONFIG)
    find_package(SDL2_image REQUIRED CONFIG)
    find_package(SDL2_mixer REQUIRED CONFIG)
    pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
    pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
    # Line breaking by the Unicode rules (UAX #14), with the Japanese line-start and line-end rules.
    pkg_check_modules(UNIBREAK REQUIRED IMPORTED_TARGET libunibreak)
    # Japanese lines break between phrases (ICU's line breaking with the "lw=phrase" keyword).
    pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
  endif()
endif()
