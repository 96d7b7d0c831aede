# The options of the release programs (install.exe and uninstaller.exe as they ship).
#
#   zut_apply_release_options()   applies them to every target defined after it in the calling
#                                 folder and below (src/ applies them to the whole product)
#
# ZUT_RELEASE_OPTIONS is on by default in the 32-bit Windows tree, which builds the programs that
# ship; the 64-bit release programs that the end-to-end runs drive set it too
# (cmake/ShippedPrograms.cmake). The options that exist only for 32-bit code are applied only
# there.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(zut_release_default ON)
else()
  set(zut_release_default OFF)
endif()
option(ZUT_RELEASE_OPTIONS "Build with the options of the shipped programs (Windows trees)"
       ${zut_release_default})
set(ZUT_PROGRAM_DIR ${CMAKE_BINARY_DIR} CACHE PATH "Where install.exe and uninstaller.exe go")

# The 64-bit tree runs the tests with ordinary options; its programs come from a tree of their own
# with the release options (cmake/ShippedPrograms.cmake), so it builds none itself.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT ZUT_RELEASE_OPTIONS)
  set(ZUT_SHIPPED_PROGRAMS_TREE ON)
else()
  set(ZUT_SHIPPED_PROGRAMS_TREE OFF)
endif()

function(zut_apply_release_options)
  if(NOT WIN32 OR NOT ZUT_RELEASE_OPTIONS)
    return()
  endif()
  # The release programs start no threads: function-local statics need no thread-safe guards
  # (which bring the runtime's locks along). Nothing in them asks for a type at run time (no
  # dynamic_cast, no typeid), so the classes carry no type information beyond what exceptions
  # need; no object needs the compiler's name in it.
  add_compile_options(-fno-threadsafe-statics -fno-ident $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>)
  # The standard string's members come from one object (src/common/string_instances.h says why).
  add_compile_options(
    $<$<COMPILE_LANGUAGE:CXX>:-include${PROJECT_SOURCE_DIR}/src/common/string_instances.h>)
  # Optimised for size first (-Oz; the decoders choose their own levels in src/compress), and
  # with a call to a function of its own counted as costlier than the compiler's default: each
  # function that stays out of line also carries an unwind entry of 20 to 60 bytes, which the
  # compiler does not count. A call cost of 6 (default 2) gained most; higher costs gained nothing
  # more (docs/release-size.md has what each measure saves).
  set(size_flags -Oz --param=uninlined-function-insns=6)
  add_compile_options(${size_flags})
  add_link_options(${size_flags})
  # Arguments pushed rather than stored into a frame kept for them (less code). The
  # compiler allows that only without stack probes, which Windows needs only for a frame that
  # could pass the stack's guard page (a page, 4 KB): frames are kept far below it, and no
  # variable-length arrays.
  set(code_flags -mno-accumulate-outgoing-args -mno-stack-arg-probe
                 -Werror=frame-larger-than=3072 -Werror=vla)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # The stack kept at the 4-byte alignment that 32-bit Windows guarantees, rather than padded
    # to 16 bytes before every call (less code). The compiler of this target never
    # relies on more on entry: a function that needs a 16-byte aligned slot aligns its own frame,
    # in the libraries too, since callbacks from Windows arrive with 4 bytes. (64-bit Windows
    # guarantees 16 bytes, and its compiler accepts nothing less.)
    list(APPEND code_flags -mpreferred-stack-boundary=2)
  endif()
  # Link-time optimisation, as one unit. The Windows linker keeps every function of a linked
  # object (the object's unwind table refers to all of them), so --gc-sections alone cannot drop
  # what nothing calls; optimised whole, the program loses those functions and inlines across
  # objects. The code is generated at the link, so the link
  # gets the same code flags, the frame limit above included.
  list(APPEND code_flags -flto -flto-partition=one)
  add_compile_options(${code_flags})
  add_link_options(${code_flags})
endfunction()

# zut_release_without_exceptions(files...)
#   Builds the named files of the calling folder without exception support in the release
#   programs: for code that throws nothing and through which nothing is thrown (it calls no
#   handlers or callbacks, and the platform answers failures with results). Such code carries no
#   clean-up paths and smaller unwind tables. An exception that did pass (memory exhausted) would
#   end the program.
function(zut_release_without_exceptions)
  if(WIN32 AND ZUT_RELEASE_OPTIONS)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fno-exceptions)
  endif()
endfunction()
