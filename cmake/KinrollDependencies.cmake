# The libraries the layers link, every one a Debian package that
# scripts/setup.sh installs. The build includes this file, and so does the
# installed package (KinrollUIConfig.cmake), which finds the same libraries
# for its host; there KR_BUILT_WITH_PHONENUMBER and KR_BUILT_WITH_MECAB say
# which optional libraries the installed layers were built with.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
if(NOT TARGET KR::ICU)
  add_library(KR::ICU INTERFACE IMPORTED)
  target_link_libraries(KR::ICU INTERFACE ICU::i18n ICU::uc ICU::data)
endif()
find_package(LibXml2 REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

# Drawing over cairo, text over pango with fontconfig and harfbuzz (named for
# this library, so as not to meet a host's own finds of the same).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KR_CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(KR_DRAWING_TEXT REQUIRED IMPORTED_TARGET pangocairo pangoft2 fontconfig harfbuzz)

# libphonenumber ships no CMake package on Debian; find it by hand.
find_library(PHONENUMBER_LIBRARY phonenumber)
find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h)
if(PHONENUMBER_LIBRARY AND PHONENUMBER_INCLUDE_DIR AND NOT TARGET KR::PhoneNumber)
  add_library(KR::PhoneNumber INTERFACE IMPORTED)
  # Its message types are protocol buffers: the runtime goes on the link line too.
  find_library(PROTOBUF_LIBRARY protobuf)
  target_link_libraries(KR::PhoneNumber INTERFACE ${PHONENUMBER_LIBRARY} $<$<BOOL:${PROTOBUF_LIBRARY}>:${PROTOBUF_LIBRARY}>)
  target_include_directories(KR::PhoneNumber INTERFACE ${PHONENUMBER_INCLUDE_DIR})
endif()
if(KR_BUILT_WITH_PHONENUMBER AND NOT TARGET KR::PhoneNumber)
  message(FATAL_ERROR "KinrollUI was built with libphonenumber, which is not found (Debian: libphonenumber-dev)")
endif()

# MeCab gives the kana readings of Japanese names.
find_library(MECAB_LIBRARY mecab)
find_path(MECAB_INCLUDE_DIR mecab.h)
if(MECAB_LIBRARY AND MECAB_INCLUDE_DIR AND NOT TARGET KR::MeCab)
  add_library(KR::MeCab INTERFACE IMPORTED)
  target_link_libraries(KR::MeCab INTERFACE ${MECAB_LIBRARY})
  target_include_directories(KR::MeCab INTERFACE ${MECAB_INCLUDE_DIR})
endif()
if(KR_BUILT_WITH_MECAB AND NOT TARGET KR::MeCab)
  message(FATAL_ERROR "KinrollUI was built with MeCab, which is not found (Debian: libmecab-dev)")
endif()
