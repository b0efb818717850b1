/*
 * Checks undo from single commands up to a whole history. Box hands out its full state as a new
 * node; Edit takes that state before and after a change, and a MementoCommand puts one or the
 * other back. The transaction helper wraps such a command for UndoHistory, which moves steps
 * between its undo and redo sides. Clip has a registered property instead, whose change a
 * StatefulDiffCommand records. Commands also follow the death of their object, through
 * destruction_notice and drop_request.
 */
#include <gtest/gtest.h>

#include <memory>

#include <boost/make_shared.hpp>

#include "kiln/memento_command.h"
#include "kiln/properties.h"
#include "kiln/stateful_destructible.h"
#include "kiln/stateful_diff_command.h"
#include "kiln/undo.h"

namespace Shapes {

/* an object with whole-state undo: a name and a colour */
class Box : public Kiln::StatefulDestructible
{
public:
	std::string name = "box";
	int colour = 0;

	// Allocates a node on each call and returns it by reference, so the caller has to take its
	// address and see to its deletion.
	XMLNode& get_state () override
	{
		XMLNode* n = new XMLNode ("Box");
		n->set_property ("id", id ());
		n->set_property ("name", name);
		n->set_property ("colour", colour);
		return *n;
	}

	// Takes over name and colour but not the id in the node, so a box keeps its own identity. The
	// version is stored to let a test see what the command passed in.
	int set_state (XMLNode const& node, int version) override
	{
		node.get_property ("name", name);
		node.get_property ("colour", colour);
		last_version = version;
		return 0;
	}

	// Stays -1 until set_state has run.
	int last_version = -1;
};

// Adds nothing but a dynamic type of its own, to tell it from the Box that the command is a
// template of.
class RoundBox : public Box
{
};

} // namespace Shapes

namespace {

using Shapes::Box;

/* get_state hands over a new node */
std::unique_ptr<XMLNode>
state_of (Box& b)
{
	return std::unique_ptr<XMLNode> (&b.get_state ());
}

/* the object's state before and after an edit, as the editing code takes it */
struct Edit {
	// Edit has no destructor: before and after must each be given to a command or deleted by the
	// test.
	XMLNode* before;
	XMLNode* after;
	// Copies to compare with later, independent of the nodes that go to the command.
	XMLNode before_copy;
	XMLNode after_copy;

	// Members are initialised in the order of their declaration, so before must stay declared
	// ahead of before_copy, which dereferences it. The box is changed in the body, after the old
	// state was taken; "none" is a passing name that the last line overwrites.
	Edit (Box& b, std::string const& name, int colour)
		: before (&b.get_state ())
		, after (nullptr)
		, before_copy (*before)
		, after_copy ("none")
	{
		b.name = name;
		b.colour = colour;
		after = &b.get_state ();
		after_copy = *after;
	}
};

TEST (MementoCommand, UndoAndRedoRestoreTheExactState)
{
	Box b;
	// The version is shared by everything in the process, so it is put back at the end. The checks
	// between are EXPECTs, which carry on after a failure and let that line run.
	int const saved_version = Kiln::Stateful::current_state_version;
	Kiln::Stateful::current_state_version = 7003; /* read at the time of the call */
	Edit e (b, "renamed", 5);
	MementoCommand<Box> cmd (b, e.before, e.after);

	cmd.undo ();
	EXPECT_TRUE (*state_of (b) == e.before_copy);
	EXPECT_EQ ("box", b.name);
	EXPECT_EQ (7003, b.last_version);
	cmd.redo ();
	EXPECT_TRUE (*state_of (b) == e.after_copy);
	cmd.undo ();
	// Calling the command applies the after state, just as redo does.
	cmd ();
	EXPECT_EQ ("renamed", b.name);
	EXPECT_EQ (5, b.colour);
	Kiln::Stateful::current_state_version = saved_version;
}

TEST (MementoCommand, XmlFormNamesWhatIsPresent)
{
	Box b;
	struct Case {
		bool before;
		bool after;
		char const* node_name;
		size_t children;
	} const cases[] = {
		{ true, true, "MementoCommand", 2 },
		{ true, false, "MementoUndoCommand", 1 },
		{ false, true, "MementoRedoCommand", 1 },
		{ false, false, "MementoRedoCommand", 0 },
	};
	// The missing before decides the name first: without it the node is a MementoRedoCommand,
	// whether or not there is an after.
	for (auto const& c : cases) {
		XMLNode* before = c.before ? new XMLNode ("Before") : nullptr;
		XMLNode* after = c.after ? new XMLNode ("After") : nullptr;
		MementoCommand<Box> cmd (b, before, after);
		std::unique_ptr<XMLNode> s (&cmd.get_state ());
		EXPECT_EQ (c.node_name, s->name ());
		// An ASSERT, because the lines below index into the list.
		ASSERT_EQ (2u, s->properties ().size ());
		EXPECT_EQ ("obj-id", s->properties ()[0]->name ());
		EXPECT_EQ (b.id ().to_s (), s->properties ()[0]->value ());
		EXPECT_EQ ("type-name", s->properties ()[1]->name ());
		EXPECT_EQ ("Shapes::Box", s->properties ()[1]->value ());
		ASSERT_EQ (c.children, s->children ().size ()) << c.node_name;
		if (c.before && c.after) {
			EXPECT_EQ ("Before", s->children ().front ()->name ());
			EXPECT_EQ ("After", s->children ().back ()->name ());
		}

		/* a second call gives an independent, equal node */
		std::unique_ptr<XMLNode> again (&cmd.get_state ());
		EXPECT_TRUE (*again == *s);
		EXPECT_NE (again.get (), s.get ());
		if (c.before) {
			// The state holds copies of the command's nodes; a shared node would be deleted both
			// by s and by the command.
			EXPECT_NE (s->children ().front (), cmd.before ());
		}
	}

	Shapes::RoundBox r;
	MementoCommand<Box> sub (r, nullptr, nullptr);
	std::unique_ptr<XMLNode> s (&sub.get_state ());
	EXPECT_EQ ("Shapes::RoundBox", s->property ("type-name")->value ()); /* the dynamic type */
}

TEST (MementoCommand, MissingDirectionDoesNothing)
{
	Box b;
	Edit e (b, "after", 1);
	// The command gets a null in its place, so this node is still the test's to delete.
	delete e.after;
	MementoCommand<Box> undo_only (b, e.before, nullptr);
	undo_only.redo ();
	EXPECT_EQ ("after", b.name);
	undo_only.undo ();
	EXPECT_EQ ("box", b.name);
}

TEST (MementoCommand, ObjectDeathAsksOnceToBeDropped)
{
	int drops = 0;
	int command_ends = 0;
	Kiln::ScopedConnectionList conns;
	std::unique_ptr<Box> b (new Box);
	std::unique_ptr<MementoCommand<Box>> cmd (new MementoCommand<Box> (*b, new XMLNode ("B"), new XMLNode ("A")));
	cmd->drop_request.connect_same_thread (conns, [&] { ++drops; });
	cmd->destruction_notice.connect_same_thread (conns, [&] { ++command_ends; });
	// The box announces its end, and the command answers with drop_request. The slot here just
	// counts, so cmd itself is still alive afterwards.
	b.reset ();
	EXPECT_EQ (1, drops);
	cmd.reset ();
	EXPECT_EQ (1, command_ends);

	/* the other way round: the command leaves nothing behind on the object */
	Box b2;
	{
		MementoCommand<Box> c2 (b2, nullptr, nullptr);
		c2.drop_request.connect_same_thread (conns, [&] { ++drops; });
	}
	// With no slot left on b2, its later destruction cannot call into the command that has gone.
	EXPECT_TRUE (b2.destruction_notice.empty ());
	EXPECT_EQ (1, drops);
}

// Makes the edit as well as the record of it: b already has new_name on return. The caller gets a
// heap transaction to hand to a history.
UndoTransaction*
transaction (std::string const& name, Box& b, std::string const& new_name)
{
	UndoTransaction* ut = new UndoTransaction;
	ut->set_name (name);
	Edit e (b, new_name, 0);
	ut->add_command (new MementoCommand<Box> (b, e.before, e.after));
	return ut;
}

TEST (UndoHistory, UndoRedoDepthAndChanged)
{
	Box b;
	UndoHistory h;
	int changed = 0;
	Kiln::ScopedConnectionList conns;
	h.Changed.connect_same_thread (conns, [&] { ++changed; });

	h.add (transaction ("rename 1", b, "one"));
	h.add (transaction ("rename 2", b, "two"));
	EXPECT_EQ (2u, h.undo_depth ());
	EXPECT_EQ ("rename 2", h.next_undo ());
	EXPECT_EQ (2, changed);

	h.undo (1);
	EXPECT_EQ ("one", b.name);
	EXPECT_EQ (1u, h.redo_depth ());
	EXPECT_EQ ("rename 2", h.next_redo ());
	// One step is left at this point, so asking for 5 undoes that one and stops.
	h.undo (5); /* more than there are */
	EXPECT_EQ ("box", b.name);
	EXPECT_EQ (0u, h.undo_depth ());
	h.redo (2);
	EXPECT_EQ ("two", b.name);
	// Two adds, undo (1), undo (5) and redo (2) make 5, though redo (2) replays two steps.
	EXPECT_EQ (5, changed); /* once per operation */

	h.undo (1);
	// The undo above moved "rename 2" to the redo side; the add discards it, leaving "rename 1"
	// and "rename 3".
	h.add (transaction ("rename 3", b, "three")); /* a new step clears redo */
	EXPECT_EQ (0u, h.redo_depth ());
	EXPECT_EQ (2u, h.undo_depth ());

	h.add (new UndoTransaction); /* empty: not kept */
	EXPECT_EQ (2u, h.undo_depth ());

	// The oldest step goes first: "rename 1" is dropped.
	h.set_depth (1);
	EXPECT_EQ (1u, h.undo_depth ());
	EXPECT_EQ ("rename 3", h.next_undo ());

	std::unique_ptr<XMLNode> state (&h.get_state (-1));
	ASSERT_EQ (1u, state->children ().size ());
	XMLNode const* ut = state->children ().front ();
	EXPECT_EQ ("UndoTransaction", ut->name ());
	EXPECT_EQ ("rename 3", ut->property ("name")->value ());
	EXPECT_EQ ("MementoCommand", ut->children ().front ()->name ());

	h.clear ();
	EXPECT_EQ (0u, h.undo_depth () + h.redo_depth ());
}

TEST (UndoHistory, CommandsOfDestroyedObjectsAreDropped)
{
	UndoHistory h;
	Box keep;
	std::unique_ptr<Box> doomed (new Box);

	// The pointer is kept to look into the transaction after the history has it.
	UndoTransaction* ut = transaction ("two objects", keep, "kept");
	Edit e (*doomed, "doomed", 1);
	ut->add_command (new MementoCommand<Box> (*doomed, e.before, e.after));
	h.add (ut);
	h.add (transaction ("doomed only", *doomed, "again"));

	doomed.reset (); /* its commands must never run again */
	// It held two commands, one for each box; the one for doomed has left.
	EXPECT_EQ (1u, ut->size ());
	h.undo (2); /* the emptied step is skipped, the other still works */
	EXPECT_EQ ("box", keep.name);
	EXPECT_EQ (0u, h.undo_depth ());
	// One step ran, so one can be redone, although undo (2) asked for two.
	EXPECT_EQ (1u, h.redo_depth ());
}

/* an object with per-property undo */
Kiln::PropertyDescriptor<unsigned int> const length (g_quark_from_static_string ("undo-test-length"));

class Clip : public Kiln::StatefulDestructible
{
public:
	Clip ()
		: _length (length, 10)
	{
		// Registers the property with the object, so that its changes are found when a diff is
		// taken.
		add_property (_length);
	}
	XMLNode& get_state () override { return *new XMLNode ("Clip"); }
	int set_state (XMLNode const&, int) override { return 0; }
	Kiln::Property<unsigned int> _length;
};

TEST (StatefulDiffCommand, AppliesAndInvertsTheRecordedChange)
{
	auto c = boost::make_shared<Clip> ();
	// Makes 10 the value that later changes are measured from.
	c->clear_changes ();
	c->_length = 25;
	// The constructor takes the pending change, 10 to 25, from the object.
	Kiln::StatefulDiffCommand cmd (c);
	EXPECT_FALSE (cmd.empty ());
	cmd.undo ();
	EXPECT_EQ (10u, c->_length.val ());
	cmd.redo ();
	EXPECT_EQ (25u, c->_length.val ());

	std::unique_ptr<XMLNode> s (&cmd.get_state ());
	XMLNode const* ch = s->child ("Changes");
	ASSERT_NE (nullptr, ch);
	EXPECT_EQ ("10", ch->child ("undo-test-length")->property ("from")->value ());
	EXPECT_EQ ("25", ch->child ("undo-test-length")->property ("to")->value ());

	/* rebuilt from its XML form it does the same */
	Kiln::StatefulDiffCommand back (c, *s);
	// The redo above left the length at 25, so getting 10 shows that the rebuilt command holds the
	// old value too.
	back.undo ();
	EXPECT_EQ (10u, c->_length.val ());

	// No change is pending after this, so the next command has nothing to record.
	c->clear_changes ();
	Kiln::StatefulDiffCommand nothing (c);
	EXPECT_TRUE (nothing.empty ());
}

} // namespace
