/*
 * Checks the store of per-object GUI properties, an XML tree with an index from id to node. The
 * tests load trees through set_state, edit by id, and compare what get_state hands back, which is
 * a separate copy owned by the caller. The main concern is that index and tree stay in step
 * through duplicates, removals and reloads. Nodes nested under an object are reached only through
 * the static functions that take a parent node.
 */
#include <gtest/gtest.h>

#include "config/gui_object_state.h"

namespace {

// Builds one Object per pair of id and height; an empty id leaves the property out altogether, to
// stand for an object without one.
XMLNode
state_with_objects (std::vector<std::pair<std::string, std::string>> const& objs)
{
	XMLNode n ("GUIObjectState");
	for (auto const& o : objs) {
		XMLNode* c = n.add_child ("Object");
		if (!o.first.empty ()) {
			c->set_property ("id", o.first);
		}
		c->set_property ("height", o.second);
	}
	return n;
}

} // namespace

TEST (GUIObjectState, SetStateRefusesForeignNodesAndIndexesTheLastDuplicate)
{
	GUIObjectState st;
	st.set_property ("r1", "height", std::string ("40"));

	EXPECT_EQ (-1, st.set_state (XMLNode ("UI")));
	EXPECT_EQ ("40", st.get_string ("r1", "height")) << "kept as it was";

	// A successful load replaces everything, so r1 is gone afterwards. Of the two objects called
	// a, the later one answers lookups, hence 2 and not 1.
	EXPECT_EQ (0, st.set_state (state_with_objects ({ { "a", "1" }, { "a", "2" }, { "", "3" } })));
	EXPECT_EQ ("2", st.get_string ("a", "height"));
	EXPECT_EQ ("", st.get_string ("r1", "height"));

	std::unique_ptr<XMLNode> saved (st.get_state ());
	EXPECT_EQ (3u, saved->children ().size ()) << "duplicates and id-less objects are saved again";

	st.remove_node ("a");
	std::unique_ptr<XMLNode> after (st.get_state ());
	// Three were loaded and both called a are removed, which leaves the one without an id.
	EXPECT_EQ (1u, after->children ().size ()) << "every object of that id goes";
	XMLNode* fresh = st.get_or_add_node ("a");
	// The single property is the id itself; the old height has not come back.
	EXPECT_EQ (1u, fresh->properties ().size ()) << "a new, empty object";
}

TEST (GUIObjectState, LookupsAndEdits)
{
	GUIObjectState st;
	bool empty = false;
	EXPECT_EQ ("", st.get_string ("none", "visible", &empty));
	EXPECT_TRUE (empty);
	EXPECT_EQ ("", st.get_string ("none", "visible"));
	EXPECT_TRUE (st.all_ids ().empty ()) << "lookups create nothing";

	XMLNode* n1 = st.get_or_add_node ("9");
	EXPECT_EQ (n1, st.get_or_add_node ("9"));
	st.set_property ("10", "visible", true);
	st.set_property ("B", "x", 1);
	st.set_property ("a", "x", 2);
	EXPECT_EQ ("1", st.get_string ("10", "visible", &empty));
	EXPECT_FALSE (empty);
	// Ids compare as text, not as numbers: 10 comes before 9 because the character 1 sorts before
	// 9, and capitals come before small letters.
	EXPECT_EQ ((std::list<std::string> { "10", "9", "B", "a" }), st.all_ids ()) << "byte-wise order";

	st.remove_property ("10", "visible");
	EXPECT_EQ ("", st.get_string ("10", "visible"));
	// Removing from an unknown id must simply do nothing.
	st.remove_property ("nobody", "visible");

	std::unique_ptr<XMLNode> copy (st.get_state ());
	st.set_property ("9", "height", 5);
	EXPECT_EQ (nullptr, GUIObjectState::get_node (copy.get (), "9")->property ("height")) << "an independent copy";

	XMLNode* strip = st.get_or_add_node ("9");
	// The same id under another parent would be another node; here the search covers only the
	// children of strip.
	XMLNode* proc = GUIObjectState::get_or_add_node (strip, "p1");
	EXPECT_EQ (proc, GUIObjectState::get_node (strip, "p1"));
	EXPECT_EQ (proc, GUIObjectState::get_or_add_node (strip, "p1"));
	EXPECT_EQ (nullptr, GUIObjectState::get_node (strip, "p2"));
	EXPECT_EQ ((std::list<std::string> { "10", "9", "B", "a" }), st.all_ids ()) << "nested objects are not indexed";
}

TEST (GUIObjectState, RemovingObjectsKeepsTheRestAsSaved)
{
	/* duplicates, another node name carrying an id, nested objects and
	 * objects without an id, as a hand-edited or older file may hold */
	XMLNode loaded ("GUIObjectState");
	// Ids repeat every 13 nodes, so 4 is carried by nodes 4, 17 and 30, and 17 is named Other:
	// removal has to go by id and not by node name. Nodes 5, 16, 27 and 38 have no id.
	for (int i = 0; i < 40; ++i) {
		XMLNode* c = loaded.add_child (i % 7 == 3 ? "Other" : "Object");
		if (i % 11 != 5) {
			c->set_property ("id", std::to_string (i % 13));
		}
		c->set_property ("height", i);
		GUIObjectState::get_or_add_node (c, "p" + std::to_string (i))->set_property ("visible", i % 2);
	}

	GUIObjectState st;
	ASSERT_EQ (0, st.set_state (loaded));
	st.set_property ("new-1", "height", 7);
	st.set_property ("4", "extra", 1);
	st.set_property ("new-2", "height", 8);

	// Taken before the removals, so it can undergo them separately and serve as the yardstick. Of
	// the ids below, absent matches nothing and p3 belongs only to a nested object.
	std::unique_ptr<XMLNode> expected (st.get_state ());
	for (char const* id : { "0", "4", "12", "new-1", "absent", "p3" }) {
		st.remove_node (id);
		/* the same removal made by walking every node */
		expected->remove_nodes_and_delete ("id", id);
	}
	std::unique_ptr<XMLNode> saved (st.get_state ());
	EXPECT_TRUE (*expected == *saved) << "the same nodes in the same order, bar the removed ones";
	EXPECT_EQ ("8", st.get_string ("new-2", "height"));
	EXPECT_EQ ("", st.get_string ("4", "extra"));

	/* removed, then made again: one fresh node, at the end */
	st.set_property ("4", "height", 1);
	st.remove_node ("4");
	st.set_property ("4", "height", 2);
	std::unique_ptr<XMLNode> again (st.get_state ());
	// saved holds no object 4, so making, removing and making it again must add exactly one node.
	EXPECT_EQ (saved->children ().size () + 1, again->children ().size ());
	EXPECT_EQ ("4", again->children ().back ()->property ("id")->value ());
	EXPECT_EQ ("2", st.get_string ("4", "height"));

	/* a reload forgets what was indexed before it */
	ASSERT_EQ (0, st.set_state (*saved));
	// The index must now point into the reloaded tree; an entry left from the old one would leave
	// the new node in place and the count unchanged.
	st.remove_node ("new-2");
	std::unique_ptr<XMLNode> reloaded (st.get_state ());
	EXPECT_EQ (saved->children ().size () - 1, reloaded->children ().size ());
}
