/* The mixer window's VCA pane: one VCA master strip per VCA of the
 * session, in number order, made when the session is set and as VCAs
 * come, forgotten as they go. */
#include <algorithm>

#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/session.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "config/ui_configuration.h"
#include "config/visibility_group.h"
#include "mixer/mixer_ui.h"
#include "mixer/vca_master_strip.h"

using namespace SORREL;
using boost::shared_ptr;

void
Mixer_UI::add_vca_strips (VCAList const& vcas)
{
	for (shared_ptr<VCA> const& v : vcas) {
		if (vca_strip_by_vca (v)) {
			continue;
		}
		VCAMasterStrip* vms = new VCAMasterStrip (_session, v);
		vca_strips.push_back (vms);
		vms->signal_button_release_event ().connect (
			[this, vms] (GdkEventButton* ev) { return vca_button_release_event (ev, vms); }, false);
	}
	redisplay_vcas ();
}

void
Mixer_UI::remove_vca_strip (VCAMasterStrip* vms)
{
	std::list<VCAMasterStrip*>::iterator i = std::find (vca_strips.begin (), vca_strips.end (), vms);
	if (i == vca_strips.end ()) {
		return;
	}
	vca_strips.erase (i);
	mixer_selection.remove (vms, false);
	if (vms->get_parent ()) {
		vca_hpacker.remove (*vms);
	}
	if (!ignore_session ()) {
		redisplay_vcas ();
	}
}

VCAMasterStrip*
Mixer_UI::vca_strip_by_vca (shared_ptr<Stripable> s) const
{
	for (VCAMasterStrip* vms : vca_strips) {
		if (s && vms->stripable () == s) {
			return vms;
		}
	}
	return 0;
}

void
Mixer_UI::drop_vca_strips ()
{
	std::list<VCAMasterStrip*> const gone (vca_strips);
	vca_strips.clear ();
	for (VCAMasterStrip* vms : gone) {
		delete vms;
	}
}

void
Mixer_UI::redisplay_vcas ()
{
	std::vector<VCAMasterStrip*> shown;
	for (VCAMasterStrip* vms : vca_strips) {
		if (vms->vca () && vms->marked_for_display ()) {
			shown.push_back (vms);
		} else if (vms->get_parent ()) {
			vca_hpacker.remove (*vms);
		}
	}
	std::sort (shown.begin (), shown.end (),
		   [] (VCAMasterStrip* a, VCAMasterStrip* b) { return a->vca ()->number () < b->vca ()->number (); });
	int pos = 0;
	for (VCAMasterStrip* vms : shown) {
		if (!vms->get_parent ()) {
			vca_hpacker.pack_start (*vms, false, false);
		}
		vca_hpacker.reorder_child (*vms, pos++);
		vms->show ();
	}

	Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane", false);
	if (vca_strips.empty ()) {
		/* no VCA strips: the pane and its toggle rest */
		UIConfiguration& uic = UIConfiguration::instance ();
		std::string const elements = VisibilityGroup::remove_element (uic.get_mixer_strip_visibility (), "VCA");
		if (elements != uic.get_mixer_strip_visibility ()) {
			uic.set_mixer_strip_visibility (elements);
		}
		if (act) {
			act->set_sensitive (false);
		}
		vca_pane.hide ();
		return;
	}
	if (act) {
		act->set_sensitive (true);
		showhide_vcas (act->get_active ());
	} else {
		showhide_vcas (true);
	}
	vca_hpacker.show ();
}

bool
Mixer_UI::vca_button_release_event (GdkEventButton*, VCAMasterStrip* vms)
{
	/* any button: a VCA master is selected alone */
	mixer_selection.set (vms);
	return true;
}
