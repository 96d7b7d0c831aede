#!/usr/bin/env bash
# End to end: a set whose install.exe zutset build signs, with a certificate made here.
#   1. The product's face and the signature: osslsigncode verifies the signed install.exe
#      against the certificate; its version information and icon are the product's; zutset test
#      names the signer; the certificate's password appears in no output.
#   2. The signed install.exe installs silently under Wine.
#   3. install.cfg edited after the build (Launch= pointed at cmd.exe): zutset test fails, and
#      install.exe refuses the set (exit 2) and installs nothing.
#   4. One byte changed: the signature no longer verifies, and zutset test fails naming it.
#   5. The program alone in a folder (a download without its set): exit 2 at once, and the log
#      says what it needs and where it looked.
#   6. One setup.exe with the set inside (--single-file), signed, with the product's face:
#      alone in a folder it installs through its windows (no disk asked for) and silently, the install folder's install.exe is the program alone, nothing of the unpacked
#      set is left; zutset test reads it and names the signer; a byte changed in its set: exit 2,
#      nothing installed.
#   signing_e2e.sh <install.exe> <zut_e2e_driver.exe> <zutset> <build dir>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/install_walk.sh"
e2e_begin "$1" "$2" "$3"
sample=$(cd "$(dirname "$0")/../../examples/sample" && pwd)

# version_strings <program>: its version texts as KEY=VALUE lines, then fixed=<file version> and
# checksum=set when the PE checksum is filled in (read by pefile, an outside reader).
version_strings() {
  /usr/bin/python3 - "$1" <<'PY'
import sys, pefile
pe = pefile.PE(sys.argv[1])
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            for k, v in table.entries.items():
                print(k.decode() + "=" + v.decode())
f = pe.VS_FIXEDFILEINFO[0]
print("fixed=%d.%d.%d.%d" % (f.FileVersionMS >> 16, f.FileVersionMS & 0xFFFF,
                             f.FileVersionLS >> 16, f.FileVersionLS & 0xFFFF))
if pe.OPTIONAL_HEADER.CheckSum:
    print("checksum=set")
PY
}

# 1. A self-signed certificate and its key in a PKCS#12 file with a password.
password="Pa55 word-$RANDOM"
printf '%s' "$password" >"$work/password"
openssl req -x509 -newkey rsa:2048 -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 -nodes \
  -subj "/CN=ZUT Test Signer/O=ZUT Tests" >/dev/null 2>&1 || fail "openssl req"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
  -passout "file:$work/password" || fail "openssl pkcs12"
convert -size 256x256 xc:navy \( -size 48x48 xc:gold \) \( -size 32x32 xc:gold \) \
  \( -size 16x16 xc:gold \) "$work/product.ico" || fail "convert: an icon"
dest_win='C:\Signed Sample'
dest="$WINEPREFIX/drive_c/Signed Sample"
sed -e 's|^Header=.*|Header=Signed Sample|' -e '/^\[Setup - Main\]/a Version=3.4.5' \
  -e '/^\[Setup - Main\]/a Publisher=Zut Works' -e '/^\[Setup - Main\]/a Setup Icon=product.ico' \
  "$sample/install.cfg" >"$work/install.cfg"
wine reg delete 'HKLM\Software\Microsoft\Windows\currentversion\uninstall\Signed Sample' /f \
  >/dev/null 2>&1 || true
"$zutset" build --config "$work/install.cfg" --payload "$sample/payload" --out "$work/set" \
  --install-exe "$install_exe" --allow-64-bit --disk-size 100m \
  --sign "$work/cert.p12" --sign-password-file "$work/password" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "zutset build --sign"; }
cat "$work/build.log"
grep -q "install.exe signed (SHA-256) by /CN=ZUT Test Signer" "$work/build.log" ||
  fail "the build does not name the signer"
osslsigncode verify -CAfile "$work/cert.pem" -in "$work/set/install.exe" >"$work/verify.log" 2>&1 ||
  { cat "$work/verify.log"; fail "osslsigncode verify of the signed install.exe"; }
"$zutset" test "$work/set" >"$work/test.log" 2>&1 || { cat "$work/test.log"; fail "zutset test"; }
grep -q "install.exe: signed by /CN=ZUT Test Signer/O=ZUT Tests, the signature matches" \
  "$work/test.log" || { cat "$work/test.log"; fail "zutset test does not name the signer"; }
grep -q "install.cfg: its SHA-256 is the one install.exe carries" "$work/test.log" ||
  { cat "$work/test.log"; fail "zutset test does not check install.cfg's digest"; }
! grep -rqF "$password" "$work/build.log" "$work/test.log" || fail "the password was shown"
face=$(version_strings "$work/set/install.exe") || fail "the product's face: not readable"
for want in "ProductName=Signed Sample" "FileDescription=Signed Sample Setup" \
  "ProductVersion=3.4.5" "CompanyName=Zut Works" "fixed=3.4.5.0" "checksum=set"; do
  grep -qxF "$want" <<<"$face" || { echo "$face"; fail "the product's face: no $want"; }
done
wrestool -x -t 14 "$work/set/install.exe" -o "$work/shown.ico" 2>/dev/null
[ "$(icotool -l "$work/shown.ico" | grep -c -- '--icon')" -eq 4 ] || fail "the icon's four sizes"
icotool -l "$work/shown.ico" | grep -q -- '--width=256' || fail "the 256-pixel icon"

# 2. The signed program installs the sample with no one at the screen.
cp "$driver" "$work/driver.exe"
(cd "$work/set" && exec wine "$work/driver.exe" start "install.exe /S /D=$dest_win" 120000) \
  >"$work/install.run" 2>&1 || true
cat "$work/install.run"
tr -d '\r' <"$work/install.run" | grep -q '^exit code 0$' || fail "the signed install.exe: not exit 0"
cmp -s "$sample/payload/readme.txt" "$dest/readme.txt" || fail "the signed install.exe installed nothing"
wine reg delete 'HKLM\Software\Microsoft\Windows\currentversion\uninstall\Signed Sample' /f \
  >/dev/null 2>&1 || true
rm -rf "$dest"

# 3. install.cfg changed after the build: the signed program no longer vouches for it.
cp "$work/set/install.cfg" "$work/install.cfg.built"
sed -i 's|^Launch=.*|Launch=cmd.exe /c echo owned|' "$work/set/install.cfg"
if "$zutset" test "$work/set" >"$work/test3.log" 2>&1; then fail "zutset test passed an edited install.cfg"; fi
grep -q "install.cfg was changed after the set was built" "$work/test3.log" ||
  { cat "$work/test3.log"; fail "zutset test does not say install.cfg was changed"; }
(cd "$work/set" && exec wine "$work/driver.exe" start "install.exe /S /D=$dest_win" 120000) \
  >"$work/install3.run" 2>&1 || true
cat "$work/install3.run"
tr -d '\r' <"$work/install3.run" | grep -q '^exit code 2$' || fail "an edited install.cfg: not exit 2"
[ ! -e "$dest" ] || fail "an edited install.cfg: something was installed"
cp "$work/install.cfg.built" "$work/set/install.cfg"

# 4. One byte of the program changed after signing.
size=$(stat -c %s "$work/set/install.exe")
printf '\x5a' | dd of="$work/set/install.exe" bs=1 seek=$((size / 3)) conv=notrunc 2>/dev/null
osslsigncode verify -CAfile "$work/cert.pem" -in "$work/set/install.exe" >"$work/verify2.log" 2>&1 || true
grep -q 'MISMATCH' "$work/verify2.log" || fail "osslsigncode still verifies the changed program"
if "$zutset" test "$work/set" >"$work/test2.log" 2>&1; then fail "zutset test passed a changed program"; fi
grep -q "the file was changed after signing" "$work/test2.log" ||
  { cat "$work/test2.log"; fail "zutset test does not say the program was changed"; }

# 5. install.exe alone.
mkdir -p "$work/alone"
cp "$install_exe" "$work/alone/install.exe"
(cd "$work/alone" && exec wine "$work/driver.exe" start "install.exe /S /LOG=alone.log" 60000) \
  >"$work/alone.run" 2>&1 || true
cat "$work/alone.run"
tr -d '\r' <"$work/alone.run" | grep -q '^exit code 2$' || fail "install.exe alone: not exit 2"
grep -q "needs install.cfg and zutsetup.001 beside it, or a set inside it" "$work/alone/alone.log" ||
  { cat "$work/alone/alone.log"; fail "install.exe alone: the log does not say what it needs"; }

# 6. One file to download (built away from the driver's folder, where Windows would look for
# "setup.exe" first).
mkdir -p "$work/built"
# Nothing to launch at the end of the walk through the windows below.
sed '/^Launch=/d' "$work/install.cfg" >"$work/single.cfg"
"$zutset" build --config "$work/single.cfg" --payload "$sample/payload" \
  --single-file "$work/built/setup.exe" --install-exe "$install_exe" --allow-64-bit \
  --sign "$work/cert.p12" --sign-password-file "$work/password" >"$work/single.log" 2>&1 ||
  { cat "$work/single.log"; fail "zutset build --single-file"; }
cat "$work/single.log"
[ "$(ls -A "$work/built")" = "setup.exe" ] || fail "the single file's scratch folder is left"
osslsigncode verify -CAfile "$work/cert.pem" -in "$work/built/setup.exe" >"$work/verify6.log" 2>&1 ||
  { cat "$work/verify6.log"; fail "osslsigncode verify of setup.exe"; }
"$zutset" test "$work/built/setup.exe" >"$work/test6.log" 2>&1 || { cat "$work/test6.log"; fail "zutset test setup.exe"; }
grep -q "install.exe: signed by /CN=ZUT Test Signer" "$work/test6.log" ||
  { cat "$work/test6.log"; fail "zutset test setup.exe: the signer"; }
mkdir -p "$work/download"
cp "$work/built/setup.exe" "$work/download/setup.exe"
ls "$work/download"
# Through its windows: the preparation reads the set inside without asking for a disk, the
# wizard's pages as offered, Install; the product in its Program Files folder.
walked_dest="$WINEPREFIX/drive_c/Program Files/ZUT Sample"
rm -rf "$walked_dest"
program=setup.exe install_walk "$work/download" single-wizard "" "" ||
  fail "setup.exe through its windows"
cmp -s "$sample/payload/readme.txt" "$walked_dest/readme.txt" ||
  fail "setup.exe through its windows installed nothing"
cmp -s -n "$(stat -c %s "$walked_dest/install.exe")" "$walked_dest/install.exe" "$work/built/setup.exe" ||
  fail "setup.exe through its windows: the install folder's install.exe is not the program alone"
rm -rf "$walked_dest"
wine reg delete 'HKLM\Software\Microsoft\Windows\currentversion\uninstall\Signed Sample' /f \
  >/dev/null 2>&1 || true
face=$(version_strings "$work/built/setup.exe") || fail "setup.exe's face: not readable"
for want in "ProductName=Signed Sample" "FileDescription=Signed Sample Setup"; do
  grep -qxF "$want" <<<"$face" || { echo "$face"; fail "setup.exe's face: no $want"; }
done
wrestool -x -t 14 "$work/built/setup.exe" -o "$work/setup-shown.ico" 2>/dev/null
[ "$(icotool -l "$work/setup-shown.ico" | grep -c -- '--icon')" -eq 4 ] || fail "setup.exe's icon"
user_temp=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -iname temp -type d | head -n1)
[ -n "$user_temp" ] || fail "no temporary folder of the user in the Wine prefix"
temp_before=$(ls "$user_temp" | grep -c '^zutsetup' || true)
(cd "$work/download" && exec wine "$work/driver.exe" start "setup.exe /S /D=$dest_win" 120000) \
  >"$work/single.run" 2>&1 || true
cat "$work/single.run"
tr -d '\r' <"$work/single.run" | grep -q '^exit code 0$' || fail "setup.exe alone: not exit 0"
cmp -s "$sample/payload/readme.txt" "$dest/readme.txt" || fail "setup.exe installed nothing"
[ "$(stat -c %s "$dest/install.exe")" -lt "$(stat -c %s "$work/built/setup.exe")" ] ||
  fail "the install folder's install.exe is not the program alone"
cmp -s -n "$(stat -c %s "$dest/install.exe")" "$dest/install.exe" "$work/built/setup.exe" ||
  fail "the install folder's install.exe is not setup.exe's program part"
[ "$(ls "$work/download")" = "setup.exe" ] || fail "setup.exe left files beside itself"
temp_after=$(ls "$user_temp" | grep -c '^zutsetup' || true)
[ "$temp_after" -le "$temp_before" ] || fail "setup.exe left its unpacked set behind"
wine reg delete 'HKLM\Software\Microsoft\Windows\currentversion\uninstall\Signed Sample' /f \
  >/dev/null 2>&1 || true
program_size=$(stat -c %s "$dest/install.exe")
rm -rf "$dest"
# A byte of the set (past install.cfg, in the segment), not of the signature behind it.
printf '\x33' | dd of="$work/download/setup.exe" bs=1 seek=$((program_size + 4000)) conv=notrunc \
  2>/dev/null
(cd "$work/download" && exec wine "$work/driver.exe" start "setup.exe /S /D=$dest_win" 120000) \
  >"$work/single2.run" 2>&1 || true
cat "$work/single2.run"
tr -d '\r' <"$work/single2.run" | grep -q '^exit code 2$' || fail "a changed setup.exe: not exit 2"
[ ! -e "$dest/readme.txt" ] || fail "a changed setup.exe installed something"
echo "signing: signed, dressed, installed; a changed byte is caught; the program alone says why; one setup.exe installs"
