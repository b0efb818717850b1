/* The editor's playback commands: run-ups to playing and recording from
 * the playhead. */
#include "editor/editor.h"

#include "sorrel/session.h"

using namespace SORREL;

void
Editor::play_with_preroll ()
{
	if (!_session) {
		return;
	}
	/* a selection would play as a range with pre- and post-roll once the
	 * engine plays ranges; until then the run-up is the playhead's */
	const samplepos_t p = playhead_cursor_sample ();
	const samplecnt_t preroll = _session->preroll_samples (p);
	_session->request_locate (preroll < p ? p - preroll : 0, MustRoll, TRS_UI);
	_session->set_requested_return_sample (p);
}

void
Editor::rec_with_preroll ()
{
	if (!_session) {
		return;
	}
	const samplepos_t p = playhead_cursor_sample ();
	_session->request_preroll_record_trim (p, _session->preroll_samples (p));
}

void
Editor::rec_with_count_in ()
{
	if (_session) {
		_session->request_count_in_record ();
	}
}
