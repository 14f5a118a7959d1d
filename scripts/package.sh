#!/usr/bin/env bash
# Builds the Debian package build/photerra_VERSION_ARCH.deb (Release, with Debian's hardening
# flags, in build/package) and checks it with lintian, desktop-file-validate and appstreamcli.
# Its dependencies are those dpkg-shlibdeps finds in the programs and codec modules, and the
# fonts the program draws text with.
#   scripts/package.sh        then: apt-get install ./build/photerra_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh --package

build=build/package
# The tree dpkg-shlibdeps expects: a source package's debian/control beside debian/PACKAGE.
meta=$build/meta
root=$meta/debian/photerra
maintainer="Kelvane Photerra developers <support@photerra.example.org>"

# The flags a Debian build uses (stack protector, fortified functions, read-only relocations
# bound at start)
# without the debugging information, which the package does not ship.
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPHOTERRA_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$(nproc)"

rm -rf "$root"
DESTDIR="$PWD/$root" cmake --install "$build" --strip >/dev/null
version=$("$build/photerra-cli" --version | awk '{ print $NF; exit }')
arch=$(dpkg --print-architecture)
deb=build/photerra_${version}_${arch}.deb

# Documentation as Debian keeps it: compressed manual pages and changelog, the copyright file.
gzip -9n "$root"/usr/share/man/man1/*.1
doc=$root/usr/share/doc/photerra
mkdir -p "$doc"
cp packaging/copyright "$doc/copyright"
{
  echo "photerra ($version) unstable; urgency=medium"
  echo
  echo "  * Built from commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)."
  echo
  echo " -- $maintainer  $(date -R -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)")"
} | gzip -9n > "$doc/changelog.gz"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod go-w {} +

# dpkg-shlibdeps wants a source package's control file to name the package it works for, and
# finds the package's tree by its DEBIAN folder.
mkdir -p "$root/DEBIAN"
printf 'Source: photerra\nMaintainer: %s\n\nPackage: photerra\nArchitecture: any\n' "$maintainer" \
  > "$meta/debian/control"
shlibs=$(cd "$meta" && mapfile -t binaries < <(find debian/photerra -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' sh {} \; -print) &&
  dpkg-shlibdeps -O "${binaries[@]}" | sed -n 's/^shlibs:Depends=//p')

cat > "$root/DEBIAN/control" <<EOF
Package: photerra
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $shlibs, fonts-dejavu-core
Recommends: fonts-urw-base35
Section: graphics
Priority: optional
Homepage: https://photerra.example.org
Description: batch image converter with a filter chain and before/after previews
 Kelvane Photerra converts whole lists of images into one folder in one of a
 dozen formats. Tick filters into a chain (crop, resize, rotate, colour and
 tone, blur, sharpen, effects, watermark), look at the result before and
 after, save the chain as a preset, and convert.
 .
 photerra-cli runs the same conversions from scripts and servers without a
 window, with the settings the window stored.
EOF
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Built $deb"

desktop-file-validate "$root/usr/share/applications/photerra.desktop"
# The project's web address is a placeholder that does not resolve yet.
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.photerra.metainfo.xml"
lintian --fail-on error "$deb"
