# Delay-loaded DLLs. The programs import only KnownDLLs directly, which
# Windows always takes from System32; DLLs outside that list (the common
# controls, the multimedia DLL) are loaded at their first call instead, after
# the program has restricted the DLL search to System32 (ui/system_dlls.h).
#
# calorix_delay_import(<name>) makes the target <name>_delayed: a
# delay-import library for <name>.dll built by dlltool from
# cmake/delayload/<name>.def, which lists the functions the programs call.
# The helper that loads the DLL at the first call, __delayLoadHelper2, comes
# with mingw-w64's runtime (libmingwex).
function(calorix_delay_import name)
  set(def ${CMAKE_SOURCE_DIR}/cmake/delayload/${name}.def)
  set(dir ${CMAKE_BINARY_DIR}/delayload)
  set(lib lib${name}_delayed.a)
  # Run in the output folder with a relative name: dlltool names its
  # symbols after the output file, and the build's path must not show.
  add_custom_command(OUTPUT ${dir}/${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${lib}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${def}
    COMMENT "Delay-import library for ${name}.dll")
  add_custom_target(${name}_delayed_lib DEPENDS ${dir}/${lib})
  add_library(${name}_delayed STATIC IMPORTED GLOBAL)
  set_target_properties(${name}_delayed PROPERTIES IMPORTED_LOCATION ${dir}/${lib})
  add_dependencies(${name}_delayed ${name}_delayed_lib)
endfunction()
