# The libraries of the program, layer by layer. Each library sees only its
# own headers and those of the libraries it links: its headers are linked
# one by one into an include folder of its own, so an #include that reaches
# a library not linked, or a header of a sibling part of the same source
# folder, does not compile. A library may link only libraries of a lower
# layer; pm_check_layers() stops the configuration when one links upward or
# sideways.
#
#   pm_library(<name> LAYER <n> [INTERFACE] [SOURCES <files...>] [LINKS <libs...>])
#
# Layers: 0 shared platform types; 1 canvas, database, model; 2 widgets,
# drawing, storage; 3 editing, the save window, database design, pictures;
# 4 the application.

function(pm_library name)
  cmake_parse_arguments(L "INTERFACE" "LAYER" "SOURCES;LINKS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(view ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${view})
  foreach(file IN LISTS L_SOURCES)
    if(file MATCHES "\\.h$")
      file(MAKE_DIRECTORY ${view}/${folder})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${view}/${folder}/${file} SYMBOLIC)
    endif()
  endforeach()

  if(L_INTERFACE)
    add_library(${name} INTERFACE ${L_SOURCES})
    target_include_directories(${name} INTERFACE ${view})
    target_link_libraries(${name} INTERFACE ${L_LINKS})
  else()
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${L_LINKS})
  endif()
  set_property(TARGET ${name} PROPERTY PM_LAYER ${L_LAYER})
  set_property(GLOBAL APPEND PROPERTY PM_LIBRARIES ${name})
endfunction()

function(pm_check_layers)
  get_property(libraries GLOBAL PROPERTY PM_LIBRARIES)
  foreach(name IN LISTS libraries)
    get_target_property(layer ${name} PM_LAYER)
    get_target_property(links ${name} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS links)
      if(dep IN_LIST libraries)
        get_target_property(depLayer ${dep} PM_LAYER)
        if(NOT depLayer LESS layer)
          message(FATAL_ERROR "${name} (layer ${layer}) links ${dep} (layer ${depLayer}): "
                              "a library links only libraries of a lower layer")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
