/* The editor's video commands of its public interface hand over to
 * ops/video.h. GUI thread. */
#include "editor/editor.h"
#include "editor/ops/video.h"

void
Editor::set_close_video_sensitive (bool yn)
{
	::set_close_video_sensitive (yn);
}

void
Editor::toggle_ruler_video (bool yn)
{
	::toggle_ruler_video (yn);
}

void
Editor::toggle_pellum_proc (int state)
{
	::toggle_pellum_proc (state);
}

void
Editor::toggle_pellum_viewoption (int what, int state)
{
	::toggle_pellum_viewoption (what, state);
}

void
Editor::set_pellum_sensitive (bool yn)
{
	::set_pellum_sensitive (yn);
}
