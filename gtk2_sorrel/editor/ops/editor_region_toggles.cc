/* The region actions' toggles: each flips one property of the regions
 * the user points at, as one undo step, unless the editor is setting the
 * toggles to the regions' states. GUI thread only. */
#include <gtkmm/checkmenuitem.h>

#include "guikit/action_manager.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/audio_region.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/ops/region_props.h"
#include "lanes/audio_region_view.h"
#include "lanes/selection.h"

using namespace SORREL;

namespace {

// Gives an empty pointer for a view that is not an AudioRegionView, so callers can test the result
// instead of casting again.
boost::shared_ptr<AudioRegion>
audio_of (RegionView* rv)
{
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
	return arv ? arv->audio_region () : boost::shared_ptr<AudioRegion> ();
}

} // namespace

// The property is chosen by a getter and setter pair of member pointers. The regions flip one by
// one from their own state, so a mixed selection stays mixed: muted and unmuted become unmuted and
// muted.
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
		// Clearing comes before the set and the command is made after it, so this flip is the
		// region's only pending change when the command is built.
		r->clear_changes ();
		((*r).*set) (!((*r).*get) ());
		_session->add_command (new Kiln::StatefulDiffCommand (r));
	}
	commit_reversible_command ();
}

void
Editor::toggle_region_mute ()
{
	// The count only picks the undo name. An empty set gets the singular, which goes unused
	// because toggle_region_flag returns before opening a command.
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
				// The mixed state is read from the action's first proxy. With no action, no proxy
				// or a first proxy of another kind, mixed stays false and the regions flip one by
				// one.
				mixed = c->get_inconsistent ();
			}
		}
	}
	begin_reversible_command (_ ("toggle region lock style"));
	for (RegionView* rv : rs) {
		boost::shared_ptr<Region> r = rv->region ();
		r->clear_changes ();
		// The condition groups as (AudioTime && !mixed). Unmixed, an AudioTime region goes to
		// MusicTime and a MusicTime region to AudioTime; with mixed set, both end in AudioTime.
		r->set_position_lock_style (r->position_lock_style () == AudioTime && !mixed ? MusicTime : AudioTime);
		_session->add_command (new Kiln::StatefulDiffCommand (r));
	}
	commit_reversible_command ();
}

void
Editor::toggle_gain_envelope_active ()
{
	if (_suppress_region_toggle_handlers) {
		return;
	}
	audio_region_edit (*this, _ ("region gain envelope active"),
			   [] (AudioRegion& ar) { ar.set_envelope_active (!ar.envelope_active ()); });
}

void
Editor::toggle_region_fades (int dir)
{
	if (_suppress_region_toggle_handlers) {
		return;
	}
	// The first audio region in the set decides the new state. Views of other kinds are passed
	// over, and a set without audio regions ends the call with no undo step.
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
	// A dir of 1 changes the fade-in, -1 the fade-out and 0 both. For 0 the value comes from the
	// fade-in alone: a first region with fade-in on and fade-out off gives yn false, so both fades
	// go off everywhere.
	audio_region_edit (*this, _ ("toggle fade active"), [dir, yn] (AudioRegion& ar) {
		if (dir == 0 || dir == 1) {
			ar.set_fade_in_active (yn);
		}
		if (dir == 0 || dir == -1) {
			ar.set_fade_out_active (yn);
		}
	});
}
