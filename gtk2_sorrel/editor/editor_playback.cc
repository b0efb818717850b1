/* The editor's playback commands: run-ups to playing and recording from
 * the playhead. */
#include "editor/editor.h"

#include "sorrel/session.h"

#include "config/ui_configuration.h"

using namespace SORREL;

namespace {
void
play_one_range (Session& s, samplepos_t start, samplepos_t end)
{
	std::list<AudioRange> r { AudioRange (start, end, 0) };
	s.request_play_range (&r, true);
}
} // namespace

void
Editor::play_selection ()
{
	samplepos_t start, end;
	if (_session && get_selection_extents (start, end)) {
		play_one_range (*_session, start, end);
	}
}

void
Editor::play_with_preroll ()
{
	if (!_session) {
		return;
	}
	samplepos_t start, end;
	if (UIConfiguration::instance ().get_follow_edits () && get_selection_extents (start, end)) {
		const samplecnt_t preroll = _session->preroll_samples (start);
		const samplepos_t back_to = start;
		if (preroll < start) {
			start -= preroll;
		}
		/* the same again after the end */
		play_one_range (*_session, start, end + preroll);
		_session->set_requested_return_sample (back_to);
		return;
	}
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
