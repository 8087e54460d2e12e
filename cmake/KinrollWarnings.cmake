# Warnings are errors on every compiler we support.
set(KR_WARNING_FLAGS -Wall -Wextra -Werror -Wsuggest-override -Woverloaded-virtual -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 reports false positives for these inside the standard library when
  # optimising (std::optional<std::vector>, std::string appends, and at -O3
  # the byte copies of std::vector::insert). The sanitizer builds check what
  # the bounds warnings would guard.
  list(APPEND KR_WARNING_FLAGS -Wno-maybe-uninitialized -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow
       -Wno-stringop-overread)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # g++ has no counterpart; keep clang quiet about gtest's own macros.
  list(APPEND KR_WARNING_FLAGS -Wno-gnu-zero-variadic-macro-arguments)
endif()

if(KR_SANITIZE)
  add_compile_options(-fsanitize=${KR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KR_SANITIZE})
endif()
