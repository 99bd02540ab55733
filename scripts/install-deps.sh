#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Idempotent: only missing packages are installed. Runs as root, or uses sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config gettext python3
  libwxgtk3.2-dev libgtk-3-dev wx3.2-i18n libtinyxml2-dev libhidapi-dev libusb-1.0-0-dev
  libchm-dev libfontconfig-dev libglib2.0-dev fp-utils libcairo2-dev
  libmicrohttpd-dev libsystemd-dev
  libgtest-dev libgmock-dev librapidcheck-dev libbenchmark-dev nlohmann-json3-dev python3-prometheus-client prometheus
  xvfb xauth xdotool imagemagick poppler-utils srecord netcat-openbsd iproute2 procps
  clang libclang-rt-14-dev locales
  lintian desktop-file-utils appstream bash-completion x11-utils systemd
)

# The German system locale: GTK's own texts (stock buttons, file and print
# dialogs) follow the C library's locale, which must be generated.
LOCALES=(de_DE.UTF-8)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
missing_locales=()
for l in "${LOCALES[@]}"; do
  locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing_locales+=("$l")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing: ${missing[*]} ${missing_locales[*]}; run as root or install sudo." >&2; exit 1; }
  SUDO=sudo
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # The tests start Prometheus themselves on a loopback port; the service the
  # package enables would listen on every interface of this machine.
  if [[ " ${missing[*]} " == *" prometheus "* ]] && command -v systemctl >/dev/null; then
    $SUDO systemctl disable --now prometheus.service >/dev/null 2>&1 || true
  fi
fi
for l in "${missing_locales[@]}"; do
  echo "Generating locale: $l"
  $SUDO localedef -i "${l%%.*}" -c -f UTF-8 -A /usr/share/locale/locale.alias "$l"
done
