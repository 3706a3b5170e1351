# Proves that the layers hold. Each probe is a one-line module of a layer,
# compiled exactly as that layer's own modules are: one that includes a
# header from above or beside its layer must fail to build because the
# header cannot be found, and one that includes a header from below must
# build.

set(probe_dir ${CMAKE_BINARY_DIR}/layer_probes)

# quoll_layer_probe(LAYER HEADER refused|seen)
function(quoll_layer_probe layer header outcome)
  string(MAKE_C_IDENTIFIER "${layer}_${header}" id)
  set(source ${probe_dir}/${id}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  add_library(layer_probe_${id} OBJECT EXCLUDE_FROM_ALL ${source})
  quoll_layer_view(layer_probe_${id} ${layer})
  set(test layers.${layer}_${outcome}_${header})
  add_test(NAME ${test}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_${id})
  # The probes share the build tree, so they build one at a time.
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK quoll_build_tree
                                          TIMEOUT ${QUOLL_TEST_TIMEOUT})
  if(outcome STREQUAL refused)
    string(REPLACE "." "\\." pattern "${header}")
    # GCC's and clang's words for a header that is not on the include path.
    set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION
                         "${pattern}: No such file|'${pattern}' file not found")
  endif()
endfunction()

# Upwards, each step of the order.
quoll_layer_probe(machine store/pstring.h refused)
quoll_layer_probe(store formats/tiff_reader.h refused)
quoll_layer_probe(process display/graphics.h refused)
quoll_layer_probe(formats ui/dialog.h refused)
quoll_layer_probe(display ui/dialog.h refused)
quoll_layer_probe(ui driver/options.h refused)
quoll_layer_probe(driver host/launcher.h refused)
# The wiring that used to reach up into the driver.
quoll_layer_probe(formats driver/module_hooks.h refused)
quoll_layer_probe(display driver/options.h refused)
# Beside: formats and display do not see each other, nor the selector the
# viewer's driver.
quoll_layer_probe(formats display/graphics.h refused)
quoll_layer_probe(display formats/load_dispatch.h refused)
quoll_layer_probe(selektor driver/options.h refused)
# Downwards, across more than one layer.
quoll_layer_probe(ui formats/save_choices.h seen)
quoll_layer_probe(driver display/screen_state.h seen)
quoll_layer_probe(display process/stretch_row.h seen)
