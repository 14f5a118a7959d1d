# Third-party libraries, all from Debian packages (scripts/setup-deps.sh installs them).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus Svg Test)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GDCM REQUIRED)

pkg_check_modules(photerra_pc REQUIRED IMPORTED_TARGET
  libjpeg libpng zlib libopenjp2 libtiff-4 libgif imagequant libraw_r libjxr libwmf
  libavformat libavcodec libswscale libavutil)

# libemf2svg ships no pkg-config file.
find_library(EMF2SVG_LIBRARY emf2svg REQUIRED)
find_path(EMF2SVG_INCLUDE_DIR emf2svg.h REQUIRED)

add_library(photerra_deps INTERFACE)
target_link_libraries(photerra_deps INTERFACE PkgConfig::photerra_pc gdcmMSFF gdcmCommon gdcmDSED
  "${EMF2SVG_LIBRARY}" Qt6::Svg)
target_include_directories(photerra_deps INTERFACE "${EMF2SVG_INCLUDE_DIR}")
