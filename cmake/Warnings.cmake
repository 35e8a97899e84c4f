# Compiler flags shared by every target of the project.
add_library(croptangle_flags INTERFACE)
target_compile_options(croptangle_flags INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(CROPTANGLE_WERROR)
  target_compile_options(croptangle_flags INTERFACE -Werror)
endif()
if(CROPTANGLE_SANITIZE)
  target_compile_options(croptangle_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
  target_link_options(croptangle_flags INTERFACE -fsanitize=address,undefined)
endif()
# Where the game finds its data at run time when it is started from the build tree.
target_compile_definitions(croptangle_flags INTERFACE CROPTANGLE_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets"
                                                      CROPTANGLE_VERSION="${PROJECT_VERSION}")
