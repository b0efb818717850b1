/* MixerStrip: the processor operations the mixer's actions hand to the strip. */
#include "mixer/mixer_strip.h"

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "lanes/route_group_menu.h"

using namespace SORREL;

void
MixerStrip::cut_processors ()
{
	processor_box.processor_operation (ProcessorBox::OperationCut);
}

void
MixerStrip::copy_processors ()
{
	processor_box.processor_operation (ProcessorBox::OperationCopy);
}

void
MixerStrip::paste_processors ()
{
	processor_box.processor_operation (ProcessorBox::OperationPaste);
}

// The one operation here whose result from the processor box is passed on to the caller; the
// others drop theirs.
bool
MixerStrip::delete_processors ()
{
	return processor_box.processor_operation (ProcessorBox::OperationDelete);
}

void
MixerStrip::select_all_processors ()
{
	processor_box.processor_operation (ProcessorBox::OperationSelectAll);
}

void
MixerStrip::deselect_all_processors ()
{
	processor_box.processor_operation (ProcessorBox::OperationSelectNone);
}

void
MixerStrip::toggle_processors ()
{
	processor_box.processor_operation (ProcessorBox::OperationToggleActive);
}

void
MixerStrip::ab_plugins ()
{
	processor_box.processor_operation (ProcessorBox::OperationAB);
}

void
MixerStrip::hide_things ()
{
	processor_box.hide_things ();
}

bool
MixerStrip::mixer_strip_leave_event (GdkEventCrossing* ev)
{
	// GDK reports a leave with this detail when the pointer goes into a child window of the strip.
	// It is still inside then, so neither the flag nor a half-typed gain may be touched.
	if (ev->detail != GDK_NOTIFY_INFERIOR) {
		_entered_mixer_strip = 0;
		/* a gain typed but not entered is dropped: the entry loses the
		 * keyboard focus and shows the gain again */
		gpm.gain_display.set_sensitive (false);
		gpm.show_gain ();
		gpm.gain_display.set_sensitive (true);
	}
	// False lets the event go on to other handlers.
	return false;
}

void
MixerStrip::setup_comment_button ()
{
	if (!_route) {
		return;
	}
	std::string const c = _route->comment ();
	comment_button.set_tooltip_text (c.empty () ? _ ("Click to add/edit comments") : c);
	std::string const none = width == Wide ? _ ("Comments") : _ ("Cmt");
	if (c.empty ()) {
		// The widget name selects the style, so a button with a comment can look different from an
		// empty one.
		comment_button.set_name ("generic button");
		comment_button.set_text (none);
		return;
	}
	comment_button.set_name ("comment button");
	// Only the first word fits as a label: "lead vocal, dry" gives "lead". A one-word comment has
	// no blank to find and is taken whole. One that starts with a blank gives an empty word, so
	// the plain label stands in, while the tooltip still holds the full text.
	std::string const first = c.substr (0, c.find_first_of (" \t\n"));
	comment_button.set_text (first.empty () ? none : first);
}

void
MixerStrip::route_group_changed ()
{
	RouteGroup* rg = _route ? _route->route_group () : 0;
	// Every call starts by dropping the old connection. Without that a strip moved to another
	// group would still follow the one it left.
	group_connection.disconnect ();
	if (rg) {
		/* a renamed group renames the button */
		rg->Changed.connect (
			group_connection, invalidator (*this), [this] () { route_group_changed (); },
			Guikit::UI::instance ());
		group_button.set_text (Kiln::short_version (rg->name (), 5));
	} else if (width == Wide) {
		group_button.set_text (_ ("Grp"));
	}
}

bool
MixerStrip::select_route_group (GdkEventButton* ev)
{
	if (ev->button != 1 || !_route) {
		return true;
	}
	// The menu object is made on the first press and kept; its entries are built again for the
	// route on each press.
	if (!group_menu) {
		group_menu = new RouteGroupMenu (_session, RouteGroupMenu::NewGroupProperties { true, true, true });
	}
	RouteGroupMenu::WeakRouteList r;
	r.push_back (_route);
	group_menu->build (r);
	RouteGroup* rg = _route->route_group ();
	Guikit::anchored_menu_popup (group_menu->menu (), &group_button, rg ? rg->name () : _ ("No Group"), 1,
				     ev->time);
	return true;
}
