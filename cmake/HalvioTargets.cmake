# Shared compile settings of every target of the project.

set(HALVIO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(halvio_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Woverloaded-virtual -Wimplicit-fallthrough)
  if(HALVIO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(halvio_sanitize target)
  target_compile_options(${target} PRIVATE ${HALVIO_SANITIZER_FLAGS})
  target_link_options(${target} PUBLIC ${HALVIO_SANITIZER_FLAGS})
endfunction()

# halvio_library(name sources libraries suffix): a static library of the project; with suffix
# "_asan" the same sources are built again under the sanitizers, linking the "_asan" variants of
# the project's own libraries.
function(halvio_library name sources libraries suffix)
  set(linked)
  foreach(lib IN LISTS libraries)
    if(lib MATCHES "^halvio_")
      list(APPEND linked ${lib}${suffix})
    else()
      list(APPEND linked ${lib})
    endif()
  endforeach()
  add_library(${name}${suffix} STATIC ${sources})
  target_include_directories(${name}${suffix} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name}${suffix} PUBLIC ${linked})
  halvio_settings(${name}${suffix})
  if(suffix STREQUAL "_asan")
    halvio_sanitize(${name}${suffix})
  endif()
endfunction()

# halvio_loads_web_engine(program): a program that loads the web engine side as a module. All of
# the project's own code is in the program, exported, for the module to call.
function(halvio_loads_web_engine target)
  set_target_properties(${target} PROPERTIES
    ENABLE_EXPORTS ON
    LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,halvio_ui,halvio_notifier_lib,halvio_linux,halvio_core")
  add_dependencies(${target} halvio-web-engine)
endfunction()
