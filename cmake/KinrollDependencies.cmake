# Everything here is a Debian package installed by scripts/setup.sh.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
add_library(KR::ICU INTERFACE IMPORTED)
target_link_libraries(KR::ICU INTERFACE ICU::i18n ICU::uc ICU::data)

find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO IMPORTED_TARGET pangocairo)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

# libphonenumber ships no CMake package on Debian; find it by hand.
find_library(PHONENUMBER_LIBRARY phonenumber)
find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h)
if(PHONENUMBER_LIBRARY AND PHONENUMBER_INCLUDE_DIR)
  add_library(KR::PhoneNumber INTERFACE IMPORTED)
  # Its message types are protocol buffers: the runtime goes on the link line too.
  find_library(PROTOBUF_LIBRARY protobuf)
  target_link_libraries(KR::PhoneNumber INTERFACE ${PHONENUMBER_LIBRARY} $<$<BOOL:${PROTOBUF_LIBRARY}>:${PROTOBUF_LIBRARY}>)
  target_include_directories(KR::PhoneNumber INTERFACE ${PHONENUMBER_INCLUDE_DIR})
endif()

# MeCab gives the kana readings of Japanese names.
find_library(MECAB_LIBRARY mecab)
find_path(MECAB_INCLUDE_DIR mecab.h)
if(MECAB_LIBRARY AND MECAB_INCLUDE_DIR)
  add_library(KR::MeCab INTERFACE IMPORTED)
  target_link_libraries(KR::MeCab INTERFACE ${MECAB_LIBRARY})
  target_include_directories(KR::MeCab INTERFACE ${MECAB_INCLUDE_DIR})
endif()

if(KR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
