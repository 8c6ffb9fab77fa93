# Warnings are errors everywhere; the sanitizer build adds ASan and UBSan.
add_compile_options(-Wall -Wextra -Werror)
# GLib's and WebKit's flags bring -pthread; giving it to every target keeps one set of flags, so the
# shared precompiled headers fit them all.
add_compile_options(-pthread)
# GCC 12 reports out-of-bounds copies inside std::string concatenation that cannot happen (its bugs
# 105329 and 105651), depending on inlining alone; ASan checks the real cases at run time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-array-bounds -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread)
endif()
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()
if(ZOL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # This build exists to run the tests once: line tables are enough for the sanitizers' stack traces, and
  # -O1 keeps them readable while compiling much faster than -O2 with full debug information.
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
endif()

# Rebuilds of unchanged sources come from ccache; its cache lives outside the clone.
find_program(ZOL_CCACHE ccache)
if(ZOL_CCACHE)
  # ccache caches precompiled headers only with these relaxations.
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${ZOL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# Linking against WebKitGTK and GTK dominates incremental builds; mold links them in a fraction of the time.
find_program(ZOL_MOLD mold)
if(ZOL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
