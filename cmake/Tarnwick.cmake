# tarnwick_library(NAME [DEPENDS targets...] [PKGS pkg-config modules...] [EXCLUDE files...])
# Builds one static library from every .cpp below the calling folder (main.cpp files
# are the programs' own and stay out). A folder with no sources yet gives an
# INTERFACE library, so that dependents link it already.
function(tarnwick_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PKGS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  set(pkg_targets)
  foreach(pkg IN LISTS ARG_PKGS)
    string(MAKE_C_IDENTIFIER "${pkg}" pkgid)
    if(NOT TARGET PkgConfig::${pkgid})
      pkg_check_modules(${pkgid} REQUIRED IMPORTED_TARGET GLOBAL ${pkg})
    endif()
    list(APPEND pkg_targets PkgConfig::${pkgid})
  endforeach()
  if(cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${pkg_targets}
                          Qt6::Core Qt6::Gui Qt6::Widgets Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS} ${pkg_targets}
                          Qt6::Core Qt6::Gui Qt6::Widgets Threads::Threads)
  endif()
endfunction()

# tarnwick_program(NAME [TOOL] SOURCES... DEPENDS targets...)
# Installed into the install folder, with a launcher of the same name in <prefix>/bin: a
# relative link, so that the program still finds its folder through its own path. A TOOL
# serves the build tree only and is not installed.
function(tarnwick_program name)
  cmake_parse_arguments(ARG "TOOL" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TARNWICK_PROGRAMS ${name})
  if(ARG_TOOL)
    return()
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${TARNWICK_INSTALL_DIR})
  set(launcher ${CMAKE_BINARY_DIR}/launchers/${name})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/launchers)
  file(CREATE_LINK ../${TARNWICK_INSTALL_DIR}/${name} ${launcher} SYMBOLIC)
  install(PROGRAMS ${launcher} DESTINATION bin)
endfunction()
