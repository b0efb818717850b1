/* The "Region" action group's table and its upkeep: which actions can act
 * on what the user points at, and the toggles, each of which flips one
 * property of the regions the user points at, as one undo step, unless the
 * toggles are being set to the regions' states. GUI thread only. */
#include "editor/region_actions.h"

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/audio_region.h"
#include "sorrel/midi_region.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"

#include "config/actions.h"
#include "config/i18n.h"
#include "editor/editor_context.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_sources.h"
#include "editor/ops/region_props.h"
#include "editor/pointer_dispatch.h"
#include "lanes/audio_region_view.h"
#include "lanes/region_selection.h"
#include "lanes/selection.h"
#include "lanes/track_view_list.h"

using namespace Editing;
using namespace SORREL;

namespace {

// Null for a null view as well as for one that is not of audio, since dynamic_cast gives null for
// both. Callers have to test the result.
boost::shared_ptr<AudioRegion>
audio_of (RegionView* rv)
{
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
	return arv ? arv->audio_region () : boost::shared_ptr<AudioRegion> ();
}

} // namespace

// The reference is to the owner's unique_ptr and not to the Selection in it, so the upkeep can see
// when it has become null. Both arguments must outlive this object.
RegionActions::RegionActions (EditorContext& editor, std::unique_ptr<Selection> const& selection)
	: _editor (editor)
	, _selection (selection)
{
}

Glib::RefPtr<Gtk::Action>
RegionActions::register_action (Glib::RefPtr<Gtk::ActionGroup> const& g, RegionActionTarget target, char const* name,
				std::string const& label, sigc::slot<void> const& slot)
{
	Glib::RefPtr<Gtk::Action> a = ActionManager::register_action (g, name, label, slot);
	ActionManager::session_sensitive_actions.push_back (a);
	// insert () keeps an entry that is already there: after a second registration under one name
	// the table, and so the upkeep, still has the first action.
	_table.insert (std::make_pair (std::string (name), Action { a, target }));
	return a;
}

void
RegionActions::register_toggle_action (Glib::RefPtr<Gtk::ActionGroup> const& g, RegionActionTarget target,
				       char const* name, std::string const& label, sigc::slot<void> const& slot)
{
	Glib::RefPtr<Gtk::Action> a = ActionManager::register_toggle_action (g, name, label, slot);
	ActionManager::session_sensitive_actions.push_back (a);
	_table.insert (std::make_pair (std::string (name), Action { a, target }));
}

// Each region flips by its own state, so a mixed selection stays mixed: one muted and one unmuted
// region change places. get and set must belong to the same property.
void
RegionActions::toggle_region_flag (std::string const& name, bool (Region::*get) () const, void (Region::*set) (bool))
{
	// Setting a toggle action from code runs its handler as a click does. Without this test the
	// upkeep would edit the very regions whose state it is showing.
	if (_suppress_toggle_handlers) {
		return;
	}
	RegionSelection const rs = _editor.get_regions_from_selection_and_entered ();
	// Tested before the command is begun, so that with nothing to act on no command is left open
	// or empty.
	if (rs.empty () || !_editor.session ()) {
		return;
	}
	_editor.begin_reversible_command (name);
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		// Clear, set, then make the command: the diff covers the changes noted since the clear,
		// and one left from earlier would otherwise join this undo step.
		r->clear_changes ();
		((*r).*set) (!((*r).*get) ());
		_editor.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	_editor.commit_reversible_command ();
}

void
RegionActions::toggle_region_mute ()
{
	// Asked here just to choose between singular and plural. toggle_region_flag () asks again for
	// the regions it flips, and makes the tests for suppression and for an empty set.
	std::string const name =
		_editor.get_regions_from_selection_and_entered ().size () > 1 ? _ ("mute regions") : _ ("mute region");
	toggle_region_flag (name, &Region::muted, &Region::set_muted);
}

void
RegionActions::toggle_opaque_region ()
{
	toggle_region_flag (_ ("change region opacity"), &Region::opaque, &Region::set_opaque);
}

void
RegionActions::toggle_region_lock ()
{
	toggle_region_flag (_ ("toggle region lock"), &Region::locked, &Region::set_locked);
}

void
RegionActions::toggle_region_video_lock ()
{
	toggle_region_flag (_ ("Toggle Video Lock"), &Region::video_locked, &Region::set_video_locked);
}

void
RegionActions::toggle_region_lock_style ()
{
	if (_suppress_toggle_handlers) {
		return;
	}
	RegionSelection const rs = _editor.get_regions_from_selection_and_entered ();
	if (rs.empty () || !_editor.session ()) {
		return;
	}
	/* a mixed selection, shown so by the region menu's item, all goes to audio time */
	bool mixed = false;
	// The mixed state is read from the menu item, where sensitize_the_right_actions () put it, and
	// not worked out from rs. The first proxy is enough because that method marks each check menu
	// item alike. Without such an item mixed stays false and each region goes by its own style.
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", "toggle-region-lock-style", false)) {
		std::vector<Gtk::Widget*> const proxies = a->get_proxies ();
		if (!proxies.empty ()) {
			if (Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (proxies.front ())) {
				mixed = c->get_inconsistent ();
			}
		}
	}
	_editor.begin_reversible_command (_ ("toggle region lock style"));
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		r->clear_changes ();
		// For one region in MusicTime and one in AudioTime, mixed puts both in AudioTime; without
		// it they would swap styles and the selection would never become uniform.
		r->set_position_lock_style (r->position_lock_style () == AudioTime && !mixed ? MusicTime : AudioTime);
		_editor.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	_editor.commit_reversible_command ();
}

void
RegionActions::toggle_gain_envelope_active ()
{
	if (_suppress_toggle_handlers) {
		return;
	}
	// The lambda reads the state of the region it is handed, so regions that differ go on
	// differing, unlike with the fades below.
	audio_region_edit (_editor, _ ("region gain envelope active"),
			   [] (AudioRegion& ar) { ar.set_envelope_active (!ar.envelope_active ()); });
}

void
RegionActions::toggle_region_fades (int dir)
{
	if (_suppress_toggle_handlers) {
		return;
	}
	boost::shared_ptr<AudioRegion> first;
	for (RegionView* rv : _editor.get_regions_from_selection_and_entered ()) {
		// The assignment is made on each pass, so views that are not of audio are skipped and
		// first ends null when there is no audio region at all.
		if ((first = audio_of (rv))) {
			break;
		}
	}
	if (!first) {
		return;
	}
	/* every region follows the first one, so a mixed selection ends uniform */
	bool const yn = !(dir == -1 ? first->fade_out_active () : first->fade_in_active ());
	// With dir 0 the first region's fade in decides for both fades: if its fade in is on and its
	// fade out off, yn is false and both go off. yn is captured by value, worked out before any
	// region changes, so editing the first region cannot turn the answer round for the next.
	audio_region_edit (_editor, _ ("toggle fade active"), [dir, yn] (AudioRegion& ar) {
		if (dir == 0 || dir == 1) {
			ar.set_fade_in_active (yn);
		}
		if (dir == 0 || dir == -1) {
			ar.set_fade_out_active (yn);
		}
	});
}

// Ignores the targets in the table. The flag it leaves in _all_enabled holds until
// sensitize_the_right_actions () sets the actions one by one again.
void
RegionActions::sensitize_all (bool s)
{
	for (auto const& e : _table) {
		e.second.action->set_sensitive (s);
	}
	_all_enabled = s;
}

// Works in stages whose order matters: gather the regions, set each action by its target, then
// correct single actions by what the regions are. A correction made before the loop over the table
// would be overwritten by it.
void
RegionActions::sensitize_the_right_actions (bool)
{
	// While the selection is gone or nothing is registered, the actions and _all_enabled stay as
	// they were.
	if (!_selection || _table.empty ()) {
		return;
	}
	RegionSelection rs;
	bool have_selection = false;
	bool have_entered = false;
	bool const have_source =
		_editor.side_panel ().source_list () && _editor.side_panel ().source_list ()->get_single_selection ();
	bool have_edit_point = false;

	if (!_selection->regions.empty ()) {
		have_selection = true;
		rs = _selection->regions;
	}
	// The entered region joins the selected ones even if it is not selected itself, so its
	// properties count in the states below too.
	if (RegionView* entered = _editor.pointer ().entered_regionview ()) {
		have_entered = true;
		rs.add (entered);
	}
	if (rs.empty () && !_selection->tracks.empty ()) {
		if (_editor.edit_point () == EditAtMouse) {
			// The pointer being over the canvas is enough here. No region is looked up and rs
			// stays empty, so the facts gathered from the regions below all stay false.
			have_edit_point = _editor.within_track_canvas ();
		} else {
			samplepos_t const where = _editor.get_preferred_edit_position (EDIT_IGNORE_NONE, false,
										       !_editor.within_track_canvas ());
			TrackViewList const lanes (_selection->tracks);
			_editor.get_regions_at (rs, where, lanes);
			have_edit_point = !rs.empty ();
		}
	}

	// Raised before the first set_active () and dropped after the last. A return in between would
	// leave the region toggles dead.
	_suppress_toggle_handlers = true;

	// A name that is not in the table is passed over, so an action may go unregistered without a
	// change here.
	auto set = [this] (char const* name, bool yn) {
		auto i = _table.find (name);
		if (i != _table.end ()) {
			i->second.action->set_sensitive (yn);
		}
	};
	// Null for a name not in the table and also for an action that is not a toggle, so each use
	// tests it.
	auto toggle = [this] (char const* name) {
		auto i = _table.find (name);
		return i == _table.end () ? Glib::RefPtr<Gtk::ToggleAction> ()
					  : Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (i->second.action);
	};

	// The target is a set of bits, and one source that has something is enough: an action with
	// RegionsSelected and RegionEntered is on when nothing is selected but the pointer is over a
	// region.
	for (auto const& e : _table) {
		int const t = e.second.target;
		bool const on = ((t & RegionsSelected) && have_selection) || ((t & RegionEntered) && have_entered) ||
				((t & RegionsAtEditPoint) && have_edit_point) ||
				((t & SourceListSelection) && have_source);
		e.second.action->set_sensitive (on);
	}
	/* with no region to nudge these move the selected markers or the
	 * playhead, so their keys stay live */
	for (char const* a :
	     { "nudge-forward", "alternate-nudge-forward", "nudge-backward", "alternate-nudge-backward" }) {
		set (a, true);
	}

	// Most properties get a pair of flags so that all, none and mixed can be told apart: a locked
	// and an unlocked region set both locked and unlocked. With no regions both stay false.
	bool audio = false, multichannel = false, midi = false, compound = false;
	bool locked = false, unlocked = false, video_locked = false, not_video_locked = false;
	bool glued = false, not_glued = false, muted = false, unmuted = false, opaque = false, not_opaque = false;
	bool moved = false, transients = false;
	bool env_active = false, env_inactive = false, scaled = false;
	bool fade_in = false, no_fade_in = false, fade_out = false, no_fade_out = false;

	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		if (boost::shared_ptr<SORREL::AudioRegion> ar = boost::dynamic_pointer_cast<SORREL::AudioRegion> (r)) {
			audio = true;
			multichannel |= ar->n_channels () > 1;
			(ar->envelope_active () ? env_active : env_inactive) = true;
			scaled |= ar->scale_amplitude () != 1.0f;
			(ar->fade_in_active () ? fade_in : no_fade_in) = true;
			(ar->fade_out_active () ? fade_out : no_fade_out) = true;
			compound |= !ar->compound_parts ().empty ();
		}
		midi |= (bool) boost::dynamic_pointer_cast<SORREL::MidiRegion> (r);
		(r->locked () ? locked : unlocked) = true;
		(r->video_locked () ? video_locked : not_video_locked) = true;
		(r->position_lock_style () == SORREL::MusicTime ? glued : not_glued) = true;
		(r->muted () ? muted : unmuted) = true;
		(r->opaque () ? opaque : not_opaque) = true;
		transients |= !r->transients ().empty ();
		moved |= r->position () != r->natural_position ();
	}

	set ("split-region-at-transients", transients);

	// No region takes neither branch, and these actions keep what their targets gave them.
	// Combining needs at least two regions, one of them audio.
	size_t const n = rs.size ();
	if (n > 1) {
		for (char const* a : { "show-region-list-editor", "show-region-properties", "rename-region" }) {
			set (a, false);
		}
		set ("combine-regions", audio);
	} else if (n == 1) {
		for (char const* a : { "add-range-markers-from-region", "close-region-gaps", "combine-regions" }) {
			set (a, false);
		}
	}

	if (!multichannel) {
		set ("split-multichannel-region", false);
	}

	if (Glib::RefPtr<Gtk::Action> m = ActionManager::get_action ("EditorMenu", "RegionMenuMIDI", false)) {
		m->set_sensitive (midi);
	}
	if (!midi) {
		// The list editor is also switched off above for several regions, so it can stay on only
		// for a single region that is MIDI.
		for (char const* a : { "show-region-list-editor", "quantize-region", "legatize-region",
				       "remove-overlap", "transform-region", "fork-region",
				       "insert-patch-change-context", "insert-patch-change", "transpose-region" }) {
			set (a, false);
		}
	}

	set ("uncombine-regions", compound);

	if (Glib::RefPtr<Gtk::ToggleAction> t = toggle ("toggle-region-gain-envelope-active")) {
		// Regions that are not audio have no say: an audio region with its envelope on beside a
		// MIDI region still shows as active.
		t->set_active (audio && env_active && !env_inactive);
	}
	if (!audio) {
		for (char const* a : { "loudness-analyze-region", "spectral-analyze-region",
				       "reset-region-gain-envelopes", "toggle-region-gain-envelope-active",
				       "pitch-shift-region", "strip-region-silence", "show-rhythm-ferret" }) {
			set (a, false);
		}
	}

	if (!scaled) {
		set ("reset-region-scale-amplitude", false);
	}

	// A toggle shows active when some region has the property and none lacks it. For both fades
	// together, a region with a fade in but no fade out makes both flags true, so the toggle is
	// inactive.
	struct {
		char const* name;
		bool some, some_not;
	} const states[] = {
		{ "toggle-region-lock", locked, unlocked },
		{ "toggle-region-video-lock", video_locked, not_video_locked },
		{ "toggle-region-lock-style", glued, not_glued },
		{ "toggle-region-mute", muted, unmuted },
		{ "toggle-opaque-region", opaque, not_opaque },
		{ "toggle-region-fade-in", fade_in, no_fade_in },
		{ "toggle-region-fade-out", fade_out, no_fade_out },
		{ "toggle-region-fades", fade_in || fade_out, no_fade_in || no_fade_out },
	};
	for (auto const& s : states) {
		if (Glib::RefPtr<Gtk::ToggleAction> t = toggle (s.name)) {
			t->set_active (s.some && !s.some_not);
		}
	}
	// A toggle action knows only on and off, so the mixed state goes on its menu items, from which
	// toggle_region_lock_style () reads it back.
	if (Glib::RefPtr<Gtk::ToggleAction> t = toggle ("toggle-region-lock-style")) {
		for (Gtk::Widget* w : t->get_proxies ()) {
			if (Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (w)) {
				c->set_inconsistent (glued && not_glued);
			}
		}
	}

	if (!moved) {
		set ("naturalize-region", false);
	}

	_suppress_toggle_handlers = false;
	// The actions now differ from one another, so the blanket state from sensitize_all () no
	// longer holds.
	_all_enabled = false;
}
