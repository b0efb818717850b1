/* The mixer window's VCA pane: one VCA master strip per VCA of the
 * session, made when the session is set and as VCAs come, forgotten as
 * they go. Each has its row in the strips list, whose order and ticks
 * decide which of them the pane shows and where. */
#include <algorithm>

#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/session.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "config/flag_holder.h"
#include "config/ui_configuration.h"
#include "config/visibility_group.h"
#include "mixer/mixer_ui.h"
#include "mixer/vca_master_strip.h"

using namespace SORREL;
using boost::shared_ptr;

void
Mixer_UI::add_vca_strips (VCAList const& vcas)
{
	StripableList sl;
	for (shared_ptr<VCA> const& v : vcas) {
		if (!vca_strip_by_vca (v)) {
			sl.push_back (v);
		}
	}
	if (!sl.empty ()) {
		add_stripables (sl);
	}
}

VCAMasterStrip*
Mixer_UI::add_vca_strip (shared_ptr<VCA> const& v)
{
	VCAMasterStrip* vms = new VCAMasterStrip (_session, v);
	vca_strips.push_back (vms);
	vms->signal_button_release_event ().connect (
		[this, vms] (GdkEventButton* ev) { return vca_button_release_event (ev, vms); }, false);
	return vms;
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
	if (ignore_session ()) {
		return;
	}
	/* the order left is written back: the rows after it move up */
	for (Gtk::TreeModel::iterator r = track_model->children ().begin (); r != track_model->children ().end ();
	     ++r) {
		if ((*r)[stripable_columns.strip] == vms) {
			FlagHolder erasing (removing_row);
			track_model->erase (r);
			return;
		}
	}
	redisplay_vcas ();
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
	for (Gtk::TreeModel::Row const& row : track_model->children ()) {
		AxisView* av = row[stripable_columns.strip];
		VCAMasterStrip* vms = dynamic_cast<VCAMasterStrip*> (av);
		if (vms && vms->vca () && row[stripable_columns.visible]) {
			shown.push_back (vms);
		}
	}
	for (VCAMasterStrip* vms : vca_strips) {
		if (vms->get_parent () && std::find (shown.begin (), shown.end (), vms) == shown.end ()) {
			vca_hpacker.remove (*vms);
		}
	}
	/* in the list's order */
	int pos = 0;
	for (VCAMasterStrip* vms : shown) {
		if (!vms->get_parent ()) {
			vca_hpacker.pack_start (*vms, false, false);
		}
		vca_hpacker.reorder_child (*vms, pos++);
		vms->show ();
	}

	UIConfiguration& uic = UIConfiguration::instance ();
	std::string const was = uic.get_mixer_strip_visibility ();
	std::string const elements = shown.empty () ? VisibilityGroup::remove_element (was, "VCA")
						    : VisibilityGroup::add_element (was, "VCA");
	if (elements != was) {
		uic.set_mixer_strip_visibility (elements);
	}
	Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane", false);
	if (shown.empty ()) {
		/* nothing to show: the pane and its toggle rest */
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
