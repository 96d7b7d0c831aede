# zut_add_program_resources(<target> <program> <description>)
#   Gives a program of the Windows trees its manifest, icon and version information: a resource
#   script made for it from the templates in src/app/resources (program.rc.in,
#   program.manifest.in, zut.ico), with the project's version, compiled by the tree's resource
#   compiler in a command of its own (the compile options of the C and C++ code mean nothing to
#   it) and linked into the program as an object.
function(zut_add_program_resources target program description)
  set(templates ${PROJECT_SOURCE_DIR}/src/app/resources)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${program}_resources)
  set(ZUT_PROGRAM ${program})
  set(ZUT_FILE_NAME ${program}.exe)
  set(ZUT_DESCRIPTION ${description})
  set(ZUT_MANIFEST ${out}/${program}.manifest)
  set(ZUT_ICON ${templates}/zut.ico)
  # Windows' versions have four parts.
  string(REPLACE "." ";" parts "${PROJECT_VERSION}.0.0.0")
  list(SUBLIST parts 0 4 parts)
  list(JOIN parts "," ZUT_VERSION_COMMAS)
  list(JOIN parts "." ZUT_VERSION_4)
  # The manifest as the program carries it: without the template's comments and indentation.
  configure_file(${templates}/program.manifest.in ${out}/${program}.manifest.xml @ONLY)
  file(READ ${out}/${program}.manifest.xml manifest)
  string(REGEX REPLACE "<!--[^>]*-->" "" manifest "${manifest}")
  string(REGEX REPLACE "[\n ]+" " " manifest "${manifest}")
  string(REPLACE "> <" "><" manifest "${manifest}")
  string(STRIP "${manifest}" manifest)
  file(CONFIGURE OUTPUT ${ZUT_MANIFEST} CONTENT "${manifest}" @ONLY)
  configure_file(${templates}/program.rc.in ${out}/${program}.rc @ONLY)
  add_custom_command(
    OUTPUT ${out}/${program}.res.obj
    COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${out}/${program}.rc -o ${out}/${program}.res.obj
    DEPENDS ${out}/${program}.rc ${ZUT_MANIFEST} ${ZUT_ICON}
    COMMENT "Resources of ${program}.exe"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${program}.res.obj)
endfunction()
