/* Commands that change one property, the gain or the fades of the
 * regions the user points at (the selection, else the region under the
 * pointer), each one undo step. GUI thread only. */
#include <algorithm>
#include <cmath>
#include <set>

#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "kiln/memento_command.h"
#include "kiln/stateful_diff_command.h"
#include "kiln/string_convert.h"
#include "sorrel/audio_region.h"
#include "sorrel/automation_list.h"
#include "sorrel/decibels.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_playlists.h"
#include "sorrel/source.h"

#include "guikit/action_manager.h"

#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "editor/editor.h"
#include "lanes/audio_region_view.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using namespace SORREL;

namespace {

boost::shared_ptr<AudioRegion>
audio_of (RegionView* rv)
{
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
	return arv ? arv->audio_region () : boost::shared_ptr<AudioRegion> ();
}

gain_t
step_gain (gain_t g, bool up)
{
	return gain_stepped_by_dB (g, up ? 1.0 : -1.0);
}

} // namespace

void
Editor::toggle_region_flag (std::string const& name, bool (Region::*get) () const, void (Region::*set) (bool))
{
	if (_suppress_region_toggle_handlers) {
		return;
	}
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (rs.empty () || !_session) {
		return;
	}
	begin_reversible_command (name);
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		r->clear_changes ();
		((*r).*set) (!((*r).*get) ());
		_session->add_command (new Kiln::StatefulDiffCommand (r));
	}
	commit_reversible_command ();
}

void
Editor::toggle_region_mute ()
{
	std::string const name =
		get_regions_from_selection_and_entered ().size () > 1 ? _ ("mute regions") : _ ("mute region");
	toggle_region_flag (name, &Region::muted, &Region::set_muted);
}

void
Editor::toggle_opaque_region ()
{
	toggle_region_flag (_ ("change region opacity"), &Region::opaque, &Region::set_opaque);
}

void
Editor::toggle_region_lock ()
{
	toggle_region_flag (_ ("toggle region lock"), &Region::locked, &Region::set_locked);
}

void
Editor::toggle_region_video_lock ()
{
	toggle_region_flag (_ ("Toggle Video Lock"), &Region::video_locked, &Region::set_video_locked);
}

void
Editor::toggle_region_lock_style ()
{
	if (_suppress_region_toggle_handlers) {
		return;
	}
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (rs.empty () || !_session) {
		return;
	}
	/* a mixed selection, shown so by the region menu's item, all goes to audio time */
	bool mixed = false;
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", "toggle-region-lock-style", false)) {
		std::vector<Gtk::Widget*> const proxies = a->get_proxies ();
		if (!proxies.empty ()) {
			if (Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (proxies.front ())) {
				mixed = c->get_inconsistent ();
			}
		}
	}
	begin_reversible_command (_ ("toggle region lock style"));
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		r->clear_changes ();
		r->set_position_lock_style (r->position_lock_style () == AudioTime && !mixed ? MusicTime : AudioTime);
		_session->add_command (new Kiln::StatefulDiffCommand (r));
	}
	commit_reversible_command ();
}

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
	return text;
}

} // namespace

void
Editor::rename_region ()
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (rs.empty ()) {
		return;
	}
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

void
Editor::tag_regions (std::list<boost::shared_ptr<Region>> regions)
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
Editor::tag_selected_region ()
{
	std::list<boost::shared_ptr<Region>> regions;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		regions.push_back (rv->region ());
	}
	tag_regions (regions);
}

void
Editor::tag_last_capture ()
{
	if (!_session) {
		return;
	}
	/* the pass's files, and every region that plays them: the pieces of
	 * a split take and its copies are the take too */
	std::vector<boost::shared_ptr<Region>> known;
	std::vector<boost::shared_ptr<Source>> sources;
	for (boost::weak_ptr<Region> const& w : _session->last_capture ()) {
		if (boost::shared_ptr<Region> r = w.lock ()) {
			known.push_back (r);
			for (boost::shared_ptr<Source> const& src : r->sources ()) {
				if (src && std::find (sources.begin (), sources.end (), src) == sources.end ()) {
					sources.push_back (src);
				}
			}
		}
	}
	for (auto const& pls : { _session->playlists ().get_used (), _session->playlists ().get_unused () }) {
		for (boost::shared_ptr<Playlist> const& pl : pls) {
			for (boost::shared_ptr<Region> const& r : pl->region_list ()) {
				known.push_back (r);
			}
		}
	}
	std::list<boost::shared_ptr<Region>> regions;
	for (boost::shared_ptr<Source> const& src : sources) {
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

void
Editor::audio_region_edit (std::string const& name, std::function<void (AudioRegion&)> const& change)
{
	if (!_session) {
		return;
	}
	bool begun = false;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		boost::shared_ptr<AudioRegion> ar = audio_of (rv);
		if (!ar) {
			continue;
		}
		/* gain, fade switches and shapes are no diffable properties: the
		 * region's state holds them all */
		XMLNode* before = &ar->get_state ();
		change (*ar);
		if (!begun) {
			begin_reversible_command (name);
			begun = true;
		}
		_session->add_command (new MementoCommand<Region> (*ar, before, &ar->get_state ()));
	}
	if (begun) {
		commit_reversible_command ();
	}
}

void
Editor::reset_region_gain ()
{
	audio_region_edit ("reset region gain", [] (AudioRegion& ar) { ar.set_scale_amplitude (1.f); });
}

void
Editor::reset_region_scale_amplitude ()
{
	audio_region_edit ("reset gain", [] (AudioRegion& ar) { ar.set_scale_amplitude (1.f); });
}

void
Editor::adjust_region_gain (bool up)
{
	audio_region_edit ("adjust region gain",
			   [up] (AudioRegion& ar) { ar.set_scale_amplitude (step_gain (ar.scale_amplitude (), up)); });
}

void
Editor::toggle_gain_envelope_active ()
{
	if (_suppress_region_toggle_handlers) {
		return;
	}
	audio_region_edit (_ ("region gain envelope active"),
			   [] (AudioRegion& ar) { ar.set_envelope_active (!ar.envelope_active ()); });
}

void
Editor::toggle_region_fades (int dir)
{
	if (_suppress_region_toggle_handlers) {
		return;
	}
	boost::shared_ptr<AudioRegion> first;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		if ((first = audio_of (rv))) {
			break;
		}
	}
	if (!first) {
		return;
	}
	/* every region follows the first one, so a mixed selection ends uniform */
	bool const yn = !(dir == -1 ? first->fade_out_active () : first->fade_in_active ());
	audio_region_edit (_ ("toggle fade active"), [dir, yn] (AudioRegion& ar) {
		if (dir == 0 || dir == 1) {
			ar.set_fade_in_active (yn);
		}
		if (dir == 0 || dir == -1) {
			ar.set_fade_out_active (yn);
		}
	});
}

void
Editor::set_fade_in_active (bool yn)
{
	audio_region_edit (_ ("set fade in active"), [yn] (AudioRegion& ar) { ar.set_fade_in_active (yn); });
}

void
Editor::set_fade_out_active (bool yn)
{
	audio_region_edit (_ ("set fade out active"), [yn] (AudioRegion& ar) { ar.set_fade_out_active (yn); });
}

void
Editor::set_fade_in_shape (FadeShape shape)
{
	audio_region_edit (_ ("set fade in shape"), [shape] (AudioRegion& ar) { ar.set_fade_in_shape (shape); });
}

void
Editor::set_fade_out_shape (FadeShape shape)
{
	audio_region_edit (_ ("set fade out shape"), [shape] (AudioRegion& ar) { ar.set_fade_out_shape (shape); });
}

void
Editor::set_fade_length (bool in)
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (rs.empty ()) {
		return;
	}
	/* the length is measured on the first region and given to all */
	boost::shared_ptr<Region> ref = rs.front ()->region ();
	samplepos_t const pos = get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
	if (pos > ref->last_sample () || pos < ref->position ()) {
		return;
	}
	samplecnt_t len;
	if (in) {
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
	audio_region_edit (in ? _ ("set fade in length") : _ ("set fade out length"), [in, len] (AudioRegion& ar) {
		if (in) {
			ar.set_fade_in_length (len);
			ar.set_fade_in_active (true);
		} else {
			ar.set_fade_out_length (len);
			ar.set_fade_out_active (true);
		}
	});
}

void
Editor::reset_region_gain_envelopes ()
{
	if (!_session) {
		return;
	}
	bool begun = false;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		boost::shared_ptr<AudioRegion> ar = audio_of (rv);
		if (!ar) {
			continue;
		}
		boost::shared_ptr<AutomationList> env = ar->envelope ();
		XMLNode* before = &env->get_state ();
		ar->set_default_envelope ();
		if (!begun) {
			begin_reversible_command (_ ("reset region gain"));
			begun = true;
		}
		_session->add_command (new MementoCommand<AutomationList> (*env, before, &env->get_state ()));
	}
	if (begun) {
		commit_reversible_command ();
	}
}

void
Editor::fade_range ()
{
	TrackViewList lanes = _selection->tracks.filter_to_unique_playlists ();
	begin_reversible_command (_ ("fade range"));
	for (TimeAxisView* tv : lanes) {
		tv->fade_range (_selection->time);
	}
	commit_reversible_command ();
}
