/* MidiRegionView: notes sounded through the lane's track as they are
 * created, selected and dragged. */
#include "config/ui_configuration.h"
#include "lanes/route_ui.h"
#include "lanes/time_axis_view.h"
#include "midi/midi_region_view.h"
#include "midi/note_player.h"
#include "sorrel/midi_track.h"

namespace {

// An empty pointer means that nothing is to sound: the view is muted, the user's setting is off,
// or the lane is no RouteUI and so has no track. Both callers test the pointer in their if, and
// make no player without a track.
boost::shared_ptr<SORREL::MidiTrack>
audition_track (TimeAxisView& lane, bool muted)
{
	if (muted || !UIConfiguration::instance ().get_sound_midi_notes ()) {
		return boost::shared_ptr<SORREL::MidiTrack> ();
	}
	RouteUI* r = dynamic_cast<RouteUI*> (&lane);
	return r ? r->midi_track () : boost::shared_ptr<SORREL::MidiTrack> ();
}

} // namespace

void
MidiRegionView::play_midi_note (NotePtr const& n)
{
	if (boost::shared_ptr<SORREL::MidiTrack> t = audition_track (trackview, _mute_note_audition)) {
		NotePlayer* p = new NotePlayer (t);
		p->add (n);
		p->play ();
	}
}

void
MidiRegionView::start_playing_midi_note (NotePtr const& n)
{
	start_playing_midi_chord (std::vector<NotePtr> (1, n));
}

void
MidiRegionView::start_playing_midi_chord (std::vector<NotePtr> const& notes)
{
	if (boost::shared_ptr<SORREL::MidiTrack> t = audition_track (trackview, _mute_note_audition)) {
		NotePlayer* p = new NotePlayer (t);
		// The notes all go into one player before play () is called, so a chord starts as one. A
		// single note from start_playing_midi_note comes here as a chord of one.
		for (NotePtr const& n : notes) {
			p->add (n);
		}
		p->play ();
	}
}
