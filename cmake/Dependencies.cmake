# Third-party libraries, all from Debian packages (scripts/setup-deps.sh installs them).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus Svg Test)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GDCM REQUIRED)

pkg_check_modules(photerra_pc REQUIRED IMPORTED_TARGET
  libjpeg libpng zlib libdeflate libopenjp2 libtiff-4 libgif imagequant libraw_r libjxr libwmf
  libwebp libwebpdemux libwebpmux libheif libavif libjxl libjxl_threads lcms2 exiv2)
# Only the codec modules link these (see output/codecs/modules).
pkg_check_modules(photerra_video_pc REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)

# libemf2svg ships no pkg-config file.
find_library(EMF2SVG_LIBRARY emf2svg REQUIRED)
find_path(EMF2SVG_INCLUDE_DIR emf2svg.h REQUIRED)

add_library(photerra_deps INTERFACE)
target_link_libraries(photerra_deps INTERFACE PkgConfig::photerra_pc "${EMF2SVG_LIBRARY}" Qt6::Svg ${CMAKE_DL_LIBS})
target_include_directories(photerra_deps INTERFACE "${EMF2SVG_INCLUDE_DIR}")
