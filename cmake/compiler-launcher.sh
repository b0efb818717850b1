#!/bin/sh
# The compiler cache for everything but precompiled headers: a cached
# header image names the header files of the tree it was made in, and one
# taken from another checkout of the same sources breaks every file that
# includes it there.
ccache=$1
shift
for a in "$@"; do
  case $a in
  *.gch) exec "$@" ;;
  esac
done
# the header image is made just before the files that use it: without
# these allowances every file would compile afresh
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime exec "$ccache" "$@"
