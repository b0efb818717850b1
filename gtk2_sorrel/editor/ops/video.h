/* The editor's video commands: the video lane's lock and layout, and the
 * actions of the video monitor, which follow what the video timeline
 * reports. Those without the context only set the actions' state. GUI
 * thread. */
#pragma once

class EditorContext;

void set_close_video_sensitive (bool);
void toggle_ruler_video (bool);
void set_video_timeline_locked (EditorContext&, bool);
/* flush: every thumbnail is made anew */
void update_video_timeline (EditorContext&, bool flush = false);

/* what the monitor reports, in the actions: state 0 stops, 1 starts,
 * anything else flips; the view options are there exactly while the
 * monitor toggle is on. A changed view option tells the monitor again. */
void toggle_pellum_proc (int state);
void toggle_pellum_viewoption (int what, int state);
void set_pellum_sensitive (bool);
/* the user's toggles of the monitor and its view options (7: the original size) */
void set_pellum_proc (EditorContext&);
void set_pellum_viewoption (EditorContext&, int what);
