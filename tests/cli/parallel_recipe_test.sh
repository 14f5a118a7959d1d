#!/usr/bin/env bash
# The README's recipe for spreading a job over several machines, run with GNU parallel on three
# "hosts" of this machine: a stand-in for ssh runs each host's commands in a home folder of its
# own, so the configuration copy, the share files and c{#} are the host's, as on a real machine,
# while the pictures and the output folder have the same paths everywhere (the network share).
# The shares together must be named, written and logged exactly as one run over all the
# pictures.
#   parallel_recipe_test.sh PHOTERRA_CLI
# Exits 77 (skipped) when parallel or rsync (its file transfer) is not installed.
set -euo pipefail
cli=$(realpath "$1")
for tool in parallel rsync; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

# parallel runs each job with $SHELL, and with none set (as under some CI runners) it runs
# nothing and still exits 0.
export SHELL=${SHELL:-/bin/sh}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p photos bin hosts config/Photerra out one

cat > bin/ssh <<EOF
#!/bin/sh
# ssh [options] HOST [--] COMMAND...: COMMAND in HOST's home folder
while [ \$# -gt 0 ]; do
  case \$1 in
    -[lpoiFSEcmOQbBDIJLRW]) shift 2 ;;
    -*) shift ;;
    *) break ;;
  esac
done
home="$work/hosts/\$1"
shift
[ "\${1-}" = -- ] && shift
mkdir -p "\$home"
cd "\$home" && HOME="\$home" PATH="$work/bin:\$PATH" exec /bin/sh -c "\$*"
EOF
chmod +x bin/ssh
ln -s "$cli" bin/photerra-cli

# Seven pictures of different colours, so that a share numbered wrongly writes other bytes
# under the right names.
for i in 1 2 3 4 5 6 7; do
  red=$(printf '%02x' $((i * 30)))
  { printf 'P6\n4 3\n255\n'; for _ in $(seq 12); do printf "\\x$red\\x40\\x80"; done; } > "photos/p$i.ppm"
done

# The recipe, with shares of three pictures.
tar -C config -cf photerra-config.tar Photerra
ls "$work"/photos/*.ppm > all.txt
split -l 3 -d --additional-suffix=.mvsl all.txt share.
parallel -j 1 --keep-order --ssh "$work/bin/ssh" --sshlogin host1,host2,host3 \
  --basefile photerra-config.tar --transferfile {} \
  'mkdir -p c{#} && tar -xf photerra-config.tar -C c{#} &&
   photerra-cli --config c{#}/Photerra --out '"$work/out"' --policy skip \
     --rename trip --digits 4 --start $(( ({#} - 1) * 3 + 1 )) {}' ::: share.*.mvsl \
  > shares.log 2> shares.err

cp all.txt all.mvsl
"$cli" --config config/Photerra --out "$work/one" --policy skip --rename trip --digits 4 --start 1 all.mvsl \
  > one.log 2> one.err

fail() {
  echo "FAIL: $*"
  cat shares.err one.err
  exit 1
}
# parallel hands a share to whichever host is free first, so a quick host may run two of them;
# what must hold is that every share ran on some host, in a configuration copy of its own.
for share in c1 c2 c3; do
  ls -d hosts/*/"$share" >/dev/null 2>&1 || fail "no host ran share $share"
done
[ "$(ls out)" = "$(printf 'trip%04d.jpg\n' 1 2 3 4 5 6 7)" ] || fail "the shares wrote: $(ls out | tr '\n' ' ')"
[ "$(ls one)" = "$(ls out)" ] || fail "one run wrote: $(ls one | tr '\n' ' ')"
for file in one/*; do
  cmp -s "$file" "out/${file#one/}" || fail "${file#one/} differs from the one run's"
done
diff one.log shares.log || fail "the shares' log lines differ from the one run's"
echo "7 pictures in 3 shares on 3 hosts: named, written and logged as one run"
