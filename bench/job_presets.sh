# The presets of bench/compare.sh's batch jobs, one per job, written into the Filters folder
# of a photerra-cli configuration folder. Sourced by the scripts that run those jobs:
#   source bench/job_presets.sh; write_job_presets CONFIG_DIR
# Presets: Resize (Lanczos3 to 800 wide), Blur (sigma 3), Rotate (30 degrees), Copy (no filter),
# Chain (the resize, then contrast, gamma, sharpen and a text watermark).

job_presets_data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../data" && pwd)"

write_job_preset() {  # config folder, name, ticked captions...
  local config=$1 name=$2
  shift 2
  cp "$job_presets_data/Filters/Default.filter" "$config/Filters/$name.filter"
  {
    echo "[Config]"
    echo "FilterCount=$#"
    local i=0
    for caption in "$@"; do echo "FilterName$i=$caption"; echo "Filter$i=1"; i=$((i + 1)); done
    echo "resizeWidth=800"; echo "resizeHeight=-1"; echo "resample=5"
    echo "contrast=20"; echo "Gamma=12"; echo "Gamma1=1"; echo "Gamma2=1"; echo "Gamma3=1"
    echo "Sharpen1=10"; echo "Sharpen2=1"; echo "blur=30"; echo "rotate=30"
    echo "[Position]"; echo "Position=8"; echo "Single=1"; echo "X=15"; echo "Y=15"
    echo "[Text]"; echo "Enabled=1"; echo "Text=Photerra"; echo "FontName=-1"; echo "FontSize=12"
    echo "FontColor=16777215"; echo "Opacity=80"
  } >"$config/Filters/$name.Config"
}

write_job_presets() {  # config folder
  mkdir -p "$1/Filters"
  write_job_preset "$1" Resize 'Resize*'
  write_job_preset "$1" Blur 'Blur*'
  write_job_preset "$1" Rotate 'Rotate*'
  write_job_preset "$1" Copy
  write_job_preset "$1" Chain 'Resize*' 'Contrast*' 'Gamma*' 'Sharpen*' 'Watermark*'
}
