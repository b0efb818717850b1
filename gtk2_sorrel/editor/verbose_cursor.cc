/*
 * Keeps one text item in the canvas group that does not scroll, and writes samples into it as
 * readable times. set_time and set_duration pick the format from the primary clock's mode at each
 * call, print into a local buffer and pass it to set. Neither makes the item visible: that takes
 * show. Without a session both leave the old text standing.
 */
#include "editor/verbose_cursor.h"

#include <cstdio>

#include "horolog/timecode.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/tracking_text.h"

#include "config/application_hooks.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "editor/editor.h"
#include "transport/main_clock.h"

using namespace SorrelCanvas;
using SORREL::samplepos_t;

namespace {

AudioClock::Mode
clock_mode ()
{
	// Plain samples when there are no application hooks yet or they have no primary clock.
	ApplicationHooks* ui = ApplicationHooks::instance ();
	return ui && ui->primary_clock_ptr () ? ui->primary_clock_ptr ()->mode () : AudioClock::Samples;
}

} // namespace

VerboseCursor::VerboseCursor (Editor* editor)
	: _editor (editor)
	, _canvas_item (new TrackingText (editor->get_noscroll_group ()))
{
	_canvas_item->set_name ("verbose canvas cursor");
	_canvas_item->set_font_description (
		SORREL_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_LargerBoldFont ().to_string ()));
	_canvas_item->hide ();
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &VerboseCursor::color_handler));
	// ColorsChanged tells only of later changes, so the first colour is set by hand.
	color_handler ();
}

void
VerboseCursor::color_handler ()
{
	_canvas_item->set_color (
		UIConfiguration::instance ().color_mod ("verbose canvas cursor", "verbose canvas cursor"));
}

Item*
VerboseCursor::canvas_item () const
{
	return _canvas_item;
}

bool
VerboseCursor::visible () const
{
	return _canvas_item->visible ();
}

void
VerboseCursor::set (std::string const& text)
{
	_canvas_item->set (text);
}

void
VerboseCursor::set_offset (Duple const& d)
{
	_canvas_item->set_offset (d);
}

void
VerboseCursor::show ()
{
	_canvas_item->show_and_track (true, true);
	// The whole parent group is raised, as raising the item alone would only reorder it within
	// that group. hide puts the group back at the bottom.
	_canvas_item->parent ()->raise_to_top ();
}

void
VerboseCursor::hide ()
{
	_canvas_item->hide ();
	_canvas_item->parent ()->lower_to_bottom ();
	/* a drag that moved the text leaves the next one where it starts */
	_canvas_item->set_offset (Duple (10, 10));
}

void
VerboseCursor::set_time (samplepos_t sample)
{
	SORREL::Session* s = _editor->session ();
	if (!s) {
		return;
	}
	char buf[128];
	switch (clock_mode ()) {
	case AudioClock::Timecode: {
		Timecode::Time t;
		s->timecode_time (sample, t);
		snprintf (buf, sizeof (buf), "%s", Timecode::timecode_format_time (t).c_str ());
		break;
	}
	case AudioClock::BBT: {
		SORREL::BBT_Time const b = s->tempo_map ().bbt_at_sample (sample);
		snprintf (buf, sizeof (buf), "%02u|%02u|%02u", b.bars, b.beats, b.ticks);
		break;
	}
	case AudioClock::MinSec:
		AudioClock::print_minsec (sample, buf, sizeof (buf), s->sample_rate ());
		break;
	case AudioClock::Seconds:
		snprintf (buf, sizeof (buf), "%.1f", (float) sample / (float) s->sample_rate ());
		break;
	default:
		snprintf (buf, sizeof (buf), "%lli", (long long) sample);
		break;
	}
	set (buf);
}

void
VerboseCursor::set_duration (samplepos_t start, samplepos_t end)
{
	SORREL::Session* s = _editor->session ();
	if (!s) {
		return;
	}
	char buf[128];
	// A length is enough for the clock formats, but bars and beats depend on where in the tempo
	// map they lie, so that case looks up both ends.
	samplepos_t const length = end - start;
	switch (clock_mode ()) {
	case AudioClock::Timecode: {
		Timecode::Time t;
		s->timecode_duration (length, t);
		snprintf (buf, sizeof (buf), "%s", Timecode::timecode_format_time (t).c_str ());
		break;
	}
	case AudioClock::BBT: {
		SORREL::TempoMap const& map = s->tempo_map ();
		SORREL::BBT_Time const sb = map.bbt_at_sample (start);
		SORREL::BBT_Time eb = map.bbt_at_sample (end);
		int const beats_per_bar = (int) map.meter_at_sample (start).divisions_per_bar ();
		// Subtracts from the smallest unit up, as each borrow changes the next. With 4 beats to
		// the bar, 2|3|0 to 4|1|0 gives -2 beats: one bar is borrowed, leaving 2 beats and 3 - 2 =
		// 1 bar, shown as 01|02|00. The borrowed bar has the length of the meter at the start.
		int ticks = (int) eb.ticks - (int) sb.ticks;
		if (ticks < 0) {
			--eb.beats;
			ticks += (int) SORREL::BBT_Time::ticks_per_beat;
		}
		int beats = (int) eb.beats - (int) sb.beats;
		if (beats < 0) {
			--eb.bars;
			beats += beats_per_bar;
		}
		snprintf (buf, sizeof (buf), "%02u|%02u|%02u", eb.bars - sb.bars, (unsigned) beats, (unsigned) ticks);
		break;
	}
	case AudioClock::MinSec:
		AudioClock::print_minsec (length, buf, sizeof (buf), s->sample_rate ());
		break;
	case AudioClock::Seconds:
		snprintf (buf, sizeof (buf), "%.1f", (float) length / (float) s->sample_rate ());
		break;
	default:
		snprintf (buf, sizeof (buf), "%lli", (long long) length);
		break;
	}
	set (buf);
}
