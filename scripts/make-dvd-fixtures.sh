#!/usr/bin/env bash
# Makes the DVD-Video test discs in OUTDIR (once per build tree: a stamp that carries
# this script's checksum skips the work when nothing changed).
#
#   video/VIDEO_TS     3 titles: 6 s red with 5 chapters, 2 s green with 1, 13 s blue
#                      with 12; each with two AC-3 streams, 0 "en" a 1 kHz tone and
#                      1 "fr" a 440 Hz tone, both at -18 dBFS
#   video.iso          the same, volume id SOLVTEST
#   menu/VIDEO_TS      the same titles behind a title menu: a still with two buttons
#                      that play titles 1 and 3
#   scrambled/VIDEO_TS the titles with the PES scrambling bits set in every pack
#   truncated/VIDEO_TS the titles with the title set's video file cut short
#   mixed/VIDEO_TS     one 5 s title with two audio streams of different formats: 0 "de"
#                      AC-3 and 1 "es" MPEG audio, each its own chirp (see chirp below)
#   twoac3/VIDEO_TS    the same title with both streams AC-3
#   mixed-0.wav ...    ffmpeg's decode of each of those streams at 44,100 Hz (mixed-0,
#                      mixed-1, twoac3-0, twoac3-1)
set -euo pipefail

out=${1:?usage: make-dvd-fixtures.sh OUTDIR}
self=$(readlink -f "$0")
sum=$(sha1sum "$self" | cut -d' ' -f1)
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$sum" ]; then
  exit 0
fi

for tool in ffmpeg dvdauthor spumux genisoimage perl; do
  if ! command -v "$tool" >/dev/null; then
    echo "make-dvd-fixtures: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

rm -rf "$out"
mkdir -p "$out/work"
work="$out/work"
export VIDEO_FORMAT=PAL

# One title: a colour for SECONDS seconds with both tones.
title() { # name colour seconds
  ffmpeg -v error -y -f lavfi -i "color=c=$2:s=720x576:r=25:d=$3" \
    -f lavfi -i "sine=f=1000:r=48000:d=$3,pan=stereo|c0=c0|c1=c0" \
    -f lavfi -i "sine=f=440:r=48000:d=$3,pan=stereo|c0=c0|c1=c0" \
    -map 0:v -map 1:a -map 2:a -c:v mpeg2video -b:v 400k -g 12 -bf 0 -aspect 4:3 \
    -c:a ac3 -b:a 96k -f dvd "$work/$1.mpg"
}
title red red 6
title green green 2
title blue blue 13

titles_xml='
  <titleset>
    <titles>
      <audio lang="en"/>
      <audio lang="fr"/>
      <pgc><vob file="red.mpg" chapters="0,1,2,3,4"/></pgc>
      <pgc><vob file="green.mpg" chapters="0"/></pgc>
      <pgc><vob file="blue.mpg" chapters="0,1,2,3,4,5,6,7,8,9,10,11"/></pgc>
    </titles>
  </titleset>'

cat >"$work/video.xml" <<EOF
<dvdauthor dest="$out/video">
  <vmgm/>$titles_xml
</dvdauthor>
EOF
(cd "$work" && dvdauthor -x video.xml >/dev/null 2>&1) || { echo "make-dvd-fixtures: dvdauthor failed" >&2; exit 1; }

genisoimage -quiet -dvd-video -V SOLVTEST -o "$out/video.iso" "$out/video"

# The menu: a grey still, two buttons drawn by the sub-picture stream.
ffmpeg -v error -y -f lavfi -i "color=c=gray:s=720x576:r=25:d=1" -f lavfi -i "anullsrc=r=48000:cl=stereo" \
  -t 1 -c:v mpeg2video -b:v 400k -aspect 4:3 -c:a ac3 -b:a 96k -f dvd "$work/menu-bg.mpg"
buttons() { # file colour
  ffmpeg -v error -y -f lavfi -i "color=c=black:s=720x576" -frames:v 1 \
    -vf "drawbox=x=100:y=200:w=200:h=100:c=$2:t=fill,drawbox=x=420:y=200:w=200:h=100:c=$2:t=fill,format=rgba,colorkey=black:0.01:0" \
    "$work/$1"
}
buttons menu-normal.png white
buttons menu-highlight.png yellow
buttons menu-select.png red
cat >"$work/menu.spumux.xml" <<EOF
<subpictures format="PAL">
  <stream>
    <spu force="yes" start="00:00:00.00" image="menu-normal.png" highlight="menu-highlight.png"
         select="menu-select.png">
      <button name="b1" x0="100" y0="200" x1="300" y1="300" right="b2"/>
      <button name="b2" x0="420" y0="200" x1="620" y1="300" left="b1"/>
    </spu>
  </stream>
</subpictures>
EOF
(cd "$work" && spumux menu.spumux.xml <menu-bg.mpg >menu.mpg 2>/dev/null) ||
  { echo "make-dvd-fixtures: spumux failed" >&2; exit 1; }
cat >"$work/menu.xml" <<EOF
<dvdauthor dest="$out/menu" jumppad="yes">
  <vmgm>
    <fpc>jump menu 1;</fpc>
    <menus>
      <pgc entry="title">
        <vob file="menu.mpg" pause="inf"/>
        <button name="b1">jump title 1;</button>
        <button name="b2">jump title 3;</button>
      </pgc>
    </menus>
  </vmgm>$titles_xml
</dvdauthor>
EOF
(cd "$work" && dvdauthor -x menu.xml >/dev/null 2>&1) || { echo "make-dvd-fixtures: dvdauthor (menu) failed" >&2; exit 1; }

# The scrambled copy: PES scrambling control "10" in the first PES header of every pack
# of the title set's video file.
cp -r "$out/video" "$out/scrambled"
perl -e '
  open(my $f, "+<:raw", $ARGV[0]) or die "$ARGV[0]: $!";
  my $pack;
  for (my $at = 0; read($f, $pack, 2048) == 2048; $at += 2048) {
    next unless substr($pack, 14, 3) eq "\x00\x00\x01";
    my $id = ord(substr($pack, 17, 1));
    next unless $id == 0xE0 || $id == 0xBD || ($id & 0xE0) == 0xC0;
    substr($pack, 20, 1) = chr((ord(substr($pack, 20, 1)) & 0xCF) | 0x20);
    seek($f, $at, 0); print $f $pack; seek($f, $at + 2048, 0);
  }' "$out/scrambled/VIDEO_TS/VTS_01_1.VOB"

# The truncated copy: the title set's video file keeps its first quarter.
cp -r "$out/video" "$out/truncated"
vob="$out/truncated/VIDEO_TS/VTS_01_1.VOB"
truncate -s $(($(stat -c %s "$vob") / 2048 / 4 * 2048)) "$vob"

# Two discs of one title whose audio streams carry two different chirps, so that a
# recording tells which stream it holds and whether it runs on without a jump: "de"
# rises from 200 Hz, "es" falls from 3 kHz, both 6 dB under full scale.
chirp_de='0.5*sin(2*PI*(200*t+150*t*t))'
chirp_es='0.5*sin(2*PI*(3000*t-200*t*t))'
languages() { # name codec-of-the-second-stream
  ffmpeg -v error -y -f lavfi -i "color=c=yellow:s=720x576:r=25:d=5" \
    -f lavfi -i "aevalsrc=$chirp_de|$chirp_de:s=48000:d=5" \
    -f lavfi -i "aevalsrc=$chirp_es|$chirp_es:s=48000:d=5" \
    -map 0:v -map 1:a -map 2:a -c:v mpeg2video -b:v 400k -g 12 -bf 0 -aspect 4:3 \
    -c:a:0 ac3 -b:a:0 192k -c:a:1 "$2" -b:a:1 192k -f dvd "$work/$1.mpg"
  cat >"$work/$1.xml" <<XML
<dvdauthor dest="$out/$1">
  <vmgm/>
  <titleset>
    <titles>
      <audio lang="de"/>
      <audio lang="es"/>
      <pgc><vob file="$1.mpg"/></pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
  (cd "$work" && dvdauthor -x "$1.xml" >/dev/null 2>&1) ||
    { echo "make-dvd-fixtures: dvdauthor ($1) failed" >&2; exit 1; }
  # What each stream decodes to, by ffmpeg, at the recording's rate.
  for s in 0 1; do
    ffmpeg -v error -y -i "$work/$1.mpg" -map "0:a:$s" -ar 44100 -ac 2 -c:a pcm_s16le "$out/$1-$s.wav"
  done
}
languages mixed mp2
languages twoac3 ac3

rm -rf "$work"
echo "$sum" >"$out/stamp"
