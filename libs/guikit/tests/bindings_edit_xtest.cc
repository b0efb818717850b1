/* What the key-binding editor asks of a binding set: the actions of the
 * groups it owns, whether a key is taken and by what, one key per action
 * on replace, and removal; key releases bind nothing. */
#include <gdk/gdkkeysyms.h>
#include <gtkmm/actiongroup.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "toolkit_fixture.h"

using Guikit::Bindings;
using Guikit::KeyboardKey;

TEST_F (ToolkitTest, ABindingSetIsEditedKeyByKey)
{
	Bindings mine ("Mine");
	Bindings other ("Other");
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (&mine, "EditGroup");
	ActionManager::register_action (g, "first", "First", [] () {});
	ActionManager::register_action (g, "second", "", [] () {});
	ActionManager::register_action (ActionManager::create_action_group (&other, "OtherGroup"), "third", "Third",
					[] () {});

	const KeyboardKey a (GDK_CONTROL_MASK, GDK_a), b (0, GDK_b);
	mine.add (a, "EditGroup/first");

	std::vector<std::string> paths, labels, tooltips, keys;
	std::vector<Glib::RefPtr<Gtk::Action>> actions;
	mine.get_all_actions (paths, labels, tooltips, keys, actions);
	EXPECT_EQ (paths, (std::vector<std::string> { "<Actions>/EditGroup/first", "<Actions>/EditGroup/second" }));
	EXPECT_EQ (labels, (std::vector<std::string> { "First", "" }));
	EXPECT_EQ (keys, (std::vector<std::string> { a.display_label (), ActionManager::unbound_string }));
	EXPECT_EQ (actions.size (), 2u);

	EXPECT_TRUE (mine.is_bound (a, Bindings::Press));
	EXPECT_FALSE (mine.is_bound (a, Bindings::Release));
	EXPECT_FALSE (other.is_bound (a, Bindings::Press)) << "another set's key is no collision";
	EXPECT_EQ (mine.bound_name (a, Bindings::Press), "First");

	/* the action's old key goes with the new one */
	EXPECT_TRUE (mine.replace (b, Bindings::Press, "EditGroup/first", false));
	EXPECT_EQ (mine.action_for (b), "EditGroup/first");
	EXPECT_EQ (mine.action_for (a), "");
	EXPECT_FALSE (mine.replace (a, Bindings::Release, "EditGroup/first", false));
	EXPECT_FALSE (mine.replace (a, Bindings::Press, "EditGroup/nosuch", false));

	EXPECT_TRUE (mine.remove (Bindings::Press, "EditGroup/first", false));
	EXPECT_TRUE (mine.empty ());
	EXPECT_FALSE (mine.remove (Bindings::Press, "EditGroup/first", false));
	ActionManager::clear ();
}
