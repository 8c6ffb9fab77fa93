# Warnings are errors everywhere; the sanitizer build adds ASan and UBSan.
add_compile_options(-Wall -Wextra -Werror)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()
if(ZOL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Rebuilds of unchanged sources come from ccache; its cache lives outside the clone.
find_program(ZOL_CCACHE ccache)
if(ZOL_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZOL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZOL_CCACHE})
endif()

# Linking against WebKitGTK and GTK dominates incremental builds; mold links them in a fraction of the time.
find_program(ZOL_MOLD mold)
if(ZOL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
