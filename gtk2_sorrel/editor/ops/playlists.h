/* Playlist commands on a lane and the lanes its group selects with it:
 * new, copied and cleared playlists, each call one undo step; the
 * clean-up's question about an unused playlist. GUI thread. */
#pragma once

#include <boost/shared_ptr.hpp>

namespace SORREL {
class Playlist;
}

class EditorContext;
class TimeAxisView;

void clear_playlist (EditorContext&, boost::shared_ptr<SORREL::Playlist>);
void new_playlists (EditorContext&, TimeAxisView*);
void copy_playlists (EditorContext&, TimeAxisView*);
void clear_playlists (EditorContext&, TimeAxisView*);
/* asks whether an unused playlist may go: 2 all unused, 1 this one,
 * 0 keep it, -2 keep the rest, -1 stop */
int playlist_deletion_dialog (boost::shared_ptr<SORREL::Playlist>);
