/* MonitorSection: its actions. "Monitor" (the section's own commands and
 * the switches of channels 0 to 15) and "Solo" (the solo model and
 * options) belong to the section's "Monitor Section" key bindings, so
 * their keys work while the section has the focus; the application's
 * "Monitor Section" group holds the three global switches. */
#include "mixer/monitor_section.h"

#include "config/i18n.h"
#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "kiln/compose.h"

// Must run before register_actions (), which hands the bindings fetched here to the "Monitor" and
// "Solo" groups.
void
MonitorSection::load_bindings ()
{
	bindings = Guikit::Bindings::get_bindings ("Monitor Section");
}

void
MonitorSection::register_actions ()
{
	monitor_action_group = ActionManager::create_action_group (bindings, "Monitor");
	ActionManager::register_toggle_action (monitor_action_group, "UseMonitorSection", _ ("Use Monitor Section"),
					       sigc::mem_fun (*this, &MonitorSection::toggle_use_monitor_section));

	// Looks the group up before creating it, so the three switches join the application's own
	// group when there is one. A group made here gets null bindings, unlike the section's own two
	// groups.
	Glib::RefPtr<Gtk::ActionGroup> global = ActionManager::get_action_group ("Monitor Section");
	if (!global) {
		/* a section made without the application (tests of the widget alone) */
		global = ActionManager::create_action_group (nullptr, "Monitor Section");
	}
	ActionManager::register_toggle_action (global, "monitor-mono", _ ("Mono"),
					       sigc::mem_fun (*this, &MonitorSection::mono));
	ActionManager::register_toggle_action (global, "monitor-cut-all", _ ("Mute"),
					       sigc::mem_fun (*this, &MonitorSection::cut_all));
	ActionManager::register_toggle_action (global, "monitor-dim-all", _ ("Dim"),
					       sigc::mem_fun (*this, &MonitorSection::dim_all));

	ActionManager::register_toggle_action (monitor_action_group, "toggle-monitor-processor-box",
					       _ ("Toggle Monitor Section Processor Box"),
					       sigc::mem_fun (*this, &MonitorSection::update_processor_box));

	// One row per kind of channel switch; a further row adds sixteen more actions.
	struct PerChannel {
		const char* name;
		const char* label;
		void (MonitorSection::*op) (uint32_t);
	};
	// N_ only marks the labels for the message catalog. The lookup happens in the loop, on the
	// text that still holds %1, so one catalog entry serves all sixteen channels.
	PerChannel const per_channel[] = {
		{ "monitor-cut-%1", N_ ("Cut monitor channel %1"), &MonitorSection::cut_channel },
		{ "monitor-dim-%1", N_ ("Dim monitor channel %1"), &MonitorSection::dim_channel },
		{ "monitor-solo-%1", N_ ("Solo monitor channel %1"), &MonitorSection::solo_channel },
		{ "monitor-invert-%1", N_ ("Invert monitor channel %1"), &MonitorSection::invert_channel },
	};
	// Names and labels count from zero: channel 0 with the first row gives "monitor-cut-0",
	// labelled "Cut monitor channel 0", and the last action is "monitor-invert-15".
	for (uint32_t ch = 0; ch < 16; ++ch) {
		for (PerChannel const& p : per_channel) {
			// sigc::bind fixes the channel number by value, so the callback takes no argument and
			// one method serves sixteen actions.
			ActionManager::register_toggle_action (monitor_action_group, string_compose (p.name, ch),
							       string_compose (_ (p.label), ch),
							       sigc::bind (sigc::mem_fun (*this, p.op), ch));
		}
	}

	solo_action_group = ActionManager::create_action_group (bindings, "Solo");
	// Passing this same object to the three registrations below makes the solo models exclude each
	// other: activating "solo-use-afl" turns "solo-use-in-place" off.
	Gtk::RadioAction::Group solo_group;
	ActionManager::register_radio_action (solo_action_group, solo_group, "solo-use-in-place", _ ("In-place solo"),
					      sigc::mem_fun (*this, &MonitorSection::solo_use_in_place));
	ActionManager::register_radio_action (solo_action_group, solo_group, "solo-use-afl",
					      _ ("After Fade Listen (AFL) solo"),
					      sigc::mem_fun (*this, &MonitorSection::solo_use_afl));
	ActionManager::register_radio_action (solo_action_group, solo_group, "solo-use-pfl",
					      _ ("Pre Fade Listen (PFL) solo"),
					      sigc::mem_fun (*this, &MonitorSection::solo_use_pfl));
	// These two stay outside the radio group, so they toggle independently of the solo model and
	// of each other.
	ActionManager::register_toggle_action (solo_action_group, "toggle-exclusive-solo",
					       _ ("Toggle exclusive solo mode"),
					       sigc::mem_fun (*this, &MonitorSection::toggle_exclusive_solo));
	ActionManager::register_toggle_action (solo_action_group, "toggle-mute-overrides-solo",
					       _ ("Toggle mute overrides solo mode"),
					       sigc::mem_fun (*this, &MonitorSection::toggle_mute_overrides_solo));
}

void
MonitorSection::use_others_actions ()
{
	// Without such an action the pointer is empty and the button stays as it was; a later call can
	// still bind it.
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "cancel-solo", false)) {
		rude_solo_button.set_related_action (a);
	}
}
