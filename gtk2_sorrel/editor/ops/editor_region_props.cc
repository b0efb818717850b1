/* Commands on the regions the user points at (the selection, else the
 * region under the pointer): their names and tags, and their gain and
 * fades, each change one undo step. GUI thread only. */
#include <algorithm>
#include <cmath>
#include <set>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "kiln/memento_command.h"
#include "kiln/string_convert.h"
#include "sorrel/audio_region.h"
#include "sorrel/automation_list.h"
#include "sorrel/decibels.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_record.h"
#include "sorrel/session_undo.h"
#include "sorrel/source.h"

#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "editor/editor_context.h"
#include "editor/ops/region_props.h"
#include "lanes/audio_region_view.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using namespace SORREL;

namespace {

// Null for a view that is not an audio region's; callers use that to pass over it.
boost::shared_ptr<AudioRegion>
audio_of (RegionView* rv)
{
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
	return arv ? arv->audio_region () : boost::shared_ptr<AudioRegion> ();
}

gain_t
step_gain (gain_t g, bool up)
{
	// A step of 1 dB multiplies or divides the gain by about 1.122, so 1.0 goes to roughly 1.122
	// or 0.891.
	return gain_stepped_by_dB (g, up ? 1.0 : -1.0);
}

} // namespace

namespace {

/* the rename and tag dialog: one line of text; the text without the
 * white space around it, empty unless confirmed */
std::string
ask_text (std::string const& title, std::string const& prompt, std::string const& initial)
{
	SorrelDialog d (title, true, false);
	Gtk::HBox* hb = Gtk::manage (new Gtk::HBox (false, 6));
	Gtk::Label* label = Gtk::manage (new Gtk::Label (prompt));
	Gtk::Entry* entry = Gtk::manage (new Gtk::Entry);
	hb->pack_start (*label, false, false);
	hb->pack_start (*entry, true, true);
	d.get_vbox ()->set_border_width (12);
	d.get_vbox ()->pack_start (*hb, true, true);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	d.set_size_request (300, -1);
	entry->set_text (initial);
	entry->select_region (0, -1);
	// Enter in the entry gives the same response as the OK button.
	entry->signal_activate ().connect ([&d] () { d.response (Gtk::RESPONSE_OK); });
	d.show_all ();
	entry->grab_focus ();
	int const answer = d.run ();
	d.hide ();
	std::string text;
	if (answer == Gtk::RESPONSE_OK) {
		text = entry->get_text ();
		Kiln::strip_whitespace_edges (text);
	}
	// Cancelling and entering only blanks both give an empty string, which the callers take as
	// nothing to do.
	return text;
}

} // namespace

void
rename_region (EditorContext& ed)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (rs.empty ()) {
		return;
	}
	// Only the first region is renamed, however many are selected.
	boost::shared_ptr<Region> r = rs.front ()->region ();
	std::string const name = ask_text (_ ("Rename Region"), _ ("New name:"), r->name ());
	if (name.empty ()) {
		return;
	}
	if (!r->rename (name)) {
		SorrelMessageDialog msg (_ ("Rename failed. Check for characters such as '/' or ':'"), false,
					 Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
	}
}

// Asks once and gives the same tag to all the regions; an empty answer leaves their tags alone.
void
tag_regions (std::list<boost::shared_ptr<Region>> regions)
{
	std::string const tag = ask_text (_ ("Tag Last Capture"), _ ("Tag:"), _ ("Good"));
	if (tag.empty ()) {
		return;
	}
	for (boost::shared_ptr<Region> const& r : regions) {
		r->set_tags (tag);
	}
}

void
tag_selected_region (EditorContext& ed)
{
	std::list<boost::shared_ptr<Region>> regions;
	for (RegionView* rv : ed.get_regions_from_selection_and_entered ()) {
		regions.push_back (rv->region ());
	}
	tag_regions (regions);
}

void
tag_last_capture (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	/* the pass's files, and every region that plays them: the pieces of
	 * a split take and its copies are the take too */
	std::vector<boost::shared_ptr<Region>> known;
	std::vector<boost::shared_ptr<Source>> sources;
	for (boost::weak_ptr<Region> const& w : ed.session ()->record ().last_capture ()) {
		// The capture is held by weak pointers, so regions that have gone since are passed over.
		if (boost::shared_ptr<Region> r = w.lock ()) {
			// Captured regions are kept here as well, so they count even when no playlist holds
			// them any more.
			known.push_back (r);
			for (boost::shared_ptr<Source> const& src : r->sources ()) {
				// Each source is listed once, though several captured regions may play it.
				if (src && std::find (sources.begin (), sources.end (), src) == sources.end ()) {
					sources.push_back (src);
				}
			}
		}
	}
	// Unused playlists are searched too, so a take on a playlist that no track plays is still
	// found.
	for (auto const& pls : { ed.session ()->playlists ().get_used (), ed.session ()->playlists ().get_unused () }) {
		for (boost::shared_ptr<Playlist> const& pl : pls) {
			for (boost::shared_ptr<Region> const& r : pl->region_list ()) {
				known.push_back (r);
			}
		}
	}
	std::list<boost::shared_ptr<Region>> regions;
	for (boost::shared_ptr<Source> const& src : sources) {
		// A captured region that also sits in a playlist is in known twice; the set reduces it to
		// one for this source. A region playing two of the sources still enters the final list
		// twice and just gets the same tag again.
		std::set<boost::shared_ptr<Region>> using_it;
		for (boost::shared_ptr<Region> const& r : known) {
			Region::SourceList const& rs = r->sources ();
			if (std::find (rs.begin (), rs.end (), src) != rs.end ()) {
				using_it.insert (r);
			}
		}
		regions.insert (regions.end (), using_it.begin (), using_it.end ());
	}
	tag_regions (regions);
}

// The common path for the gain and fade commands below: applies change to each audio region and
// records its state before and after. All regions share one reversible command, opened at the
// first audio region, so a selection without any leaves no empty undo step.
void
audio_region_edit (EditorContext& ed, std::string const& name, std::function<void (AudioRegion&)> const& change)
{
	if (!ed.session ()) {
		return;
	}
	bool begun = false;
	for (RegionView* rv : ed.get_regions_from_selection_and_entered ()) {
		boost::shared_ptr<AudioRegion> ar = audio_of (rv);
		if (!ar) {
			continue;
		}
		/* gain, fade switches and shapes are no diffable properties: the
		 * region's state holds them all */
		XMLNode* before = &ar->get_state ();
		change (*ar);
		if (!begun) {
			ed.begin_reversible_command (name);
			begun = true;
		}
		ed.session ()->undo ().add_command (new MementoCommand<Region> (*ar, before, &ar->get_state ()));
	}
	if (begun) {
		ed.commit_reversible_command ();
	}
}

void
reset_region_gain (EditorContext& ed)
{
	audio_region_edit (ed, "reset region gain", [] (AudioRegion& ar) { ar.set_scale_amplitude (1.f); });
}

void
reset_region_scale_amplitude (EditorContext& ed)
{
	audio_region_edit (ed, "reset gain", [] (AudioRegion& ar) { ar.set_scale_amplitude (1.f); });
}

void
adjust_region_gain (EditorContext& ed, bool up)
{
	// Each region steps from its own gain, so differences in level between the regions remain.
	audio_region_edit (ed, "adjust region gain",
			   [up] (AudioRegion& ar) { ar.set_scale_amplitude (step_gain (ar.scale_amplitude (), up)); });
}

void
set_fade_in_active (EditorContext& ed, bool yn)
{
	audio_region_edit (ed, _ ("set fade in active"), [yn] (AudioRegion& ar) { ar.set_fade_in_active (yn); });
}

void
set_fade_out_active (EditorContext& ed, bool yn)
{
	audio_region_edit (ed, _ ("set fade out active"), [yn] (AudioRegion& ar) { ar.set_fade_out_active (yn); });
}

void
set_fade_in_shape (EditorContext& ed, FadeShape shape)
{
	audio_region_edit (ed, _ ("set fade in shape"), [shape] (AudioRegion& ar) { ar.set_fade_in_shape (shape); });
}

void
set_fade_out_shape (EditorContext& ed, FadeShape shape)
{
	audio_region_edit (ed, _ ("set fade out shape"), [shape] (AudioRegion& ar) { ar.set_fade_out_shape (shape); });
}

// Makes the fade run from the region's edge to the edit point. With a region from 1000 to 1999, an
// edit point at 1480 gives a fade in of 480 samples, and one at 1519 a fade out of 480.
void
set_fade_length (EditorContext& ed, bool in)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (rs.empty ()) {
		return;
	}
	/* the length is measured on the first region and given to all */
	boost::shared_ptr<Region> ref = rs.front ()->region ();
	samplepos_t const pos = ed.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
	// An edit point outside the first region gives no usable length, so no region is changed, even
	// one that does contain the point.
	if (pos > ref->last_sample () || pos < ref->position ()) {
		return;
	}
	samplecnt_t len;
	if (in) {
		// On the first sample itself the fade would have no length; the fade out has the same
		// check at the last sample.
		if (pos <= ref->position ()) {
			return;
		}
		len = pos - ref->position ();
	} else {
		if (pos >= ref->last_sample ()) {
			return;
		}
		len = ref->last_sample () - pos;
	}
	audio_region_edit (ed, in ? _ ("set fade in length") : _ ("set fade out length"), [in, len] (AudioRegion& ar) {
		if (in) {
			ar.set_fade_in_length (len);
			// Switched on together with the length, so a fade that was off takes effect; both
			// changes fall in the same undo step.
			ar.set_fade_in_active (true);
		} else {
			ar.set_fade_out_length (len);
			ar.set_fade_out_active (true);
		}
	});
}

void
reset_region_gain_envelopes (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	bool begun = false;
	for (RegionView* rv : ed.get_regions_from_selection_and_entered ()) {
		boost::shared_ptr<AudioRegion> ar = audio_of (rv);
		if (!ar) {
			continue;
		}
		boost::shared_ptr<AutomationList> env = ar->envelope ();
		// Only the envelope's state is recorded here, not the whole region's as in
		// audio_region_edit, so undo leaves gain and fades alone. It is read before the envelope
		// is reset.
		XMLNode* before = &env->get_state ();
		ar->set_default_envelope ();
		if (!begun) {
			ed.begin_reversible_command (_ ("reset region gain"));
			begun = true;
		}
		ed.session ()->undo ().add_command (
			new MementoCommand<AutomationList> (*env, before, &env->get_state ()));
	}
	if (begun) {
		ed.commit_reversible_command ();
	}
}

void
fade_range (EditorContext& ed)
{
	// Lanes sharing a playlist are reduced to one, so the same material is not faded twice.
	TrackViewList lanes = ed.get_selection ().tracks.filter_to_unique_playlists ();
	ed.begin_reversible_command (_ ("fade range"));
	for (TimeAxisView* tv : lanes) {
		// Each lane does its own fading, over all the selected ranges; the command around the loop
		// joins the lanes into one undo step.
		tv->fade_range (ed.get_selection ().time);
	}
	ed.commit_reversible_command ();
}
