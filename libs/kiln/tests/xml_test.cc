/*
 * Exercises the XML classes from single nodes up to files. Nodes are built, copied, written and
 * read back, then compared with ==, which looks at names, property order, content and children. A
 * tree owns the root it is given and a node owns its children, so the tests pass in new nodes and
 * do not delete them. Failures show as a false result, an empty buffer or a null root, with the
 * reason in error_message. The XMLFile tests each work in a temporary folder made for them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include <glib.h>

#include "kiln/xml++.h"
#include "kiln/xml_root.h"

namespace {

enum class Shade { Light = 0, Dark = 1 };

// A static object, so its constructor registers the enum before main starts the tests.
struct EnumSetup {
	EnumSetup ()
	{
		// Values and names pair up by position: 1 is written as "Dark". The key is the type's
		// typeid name.
		Kiln::EnumWriter::instance ().register_distinct (typeid (Shade).name (), { 0, 1 }, { "Light", "Dark" });
	}
} enum_setup;

TEST (XMLNode, PropertiesKeepTheirOrderAndReplaceInPlace)
{
	XMLNode n ("Route");
	n.set_property ("name", "Audio 1");
	n.set_property ("id", Kiln::ID (17));
	n.set_property ("gain", 0.5);
	// The name exists already, so its value changes at index 0 and the count stays 3.
	n.set_property ("name", std::string ("Bass"));

	ASSERT_EQ (3u, n.properties ().size ());
	EXPECT_EQ ("name", n.properties ()[0]->name ());
	EXPECT_EQ ("Bass", n.properties ()[0]->value ());
	EXPECT_EQ ("id", n.properties ()[1]->name ());
	EXPECT_EQ ("17", n.property ("id")->value ());
	EXPECT_EQ (nullptr, n.property ("missing"));

	n.remove_property ("id");
	EXPECT_EQ (nullptr, n.property ("id"));
	// Removing "id" closed the gap: "gain" moved from index 2 to 1.
	EXPECT_EQ ("gain", n.properties ()[1]->name ());
}

/* Many properties, some removed and some added again: each stays where it
 * is, in order, its pointer good until it goes; copies and reads alike. */
TEST (XMLNode, ManyPropertiesComeAndGoInPlace)
{
	XMLNode n ("Region");
	std::vector<XMLProperty const*> at;
	for (int i = 0; i < 40; ++i) {
		n.set_property (("p" + std::to_string (i)).c_str (),
				std::string (i % 3 ? "short" : "a value of more than fifteen"));
		// The addresses are kept to show that properties do not move while others come and go.
		at.push_back (n.property (("p" + std::to_string (i)).c_str ()));
	}
	// Takes out p0, p4 and so on up to p36, ten in all; with p0 added again below, 40 - 10 + 1
	// gives 31.
	for (int i = 0; i < 40; i += 4) {
		n.remove_property ("p" + std::to_string (i));
	}
	n.set_property ("p0", std::string ("back"));
	n.set_property ("p1", std::string ("changed"));
	std::vector<std::string> names;
	for (XMLProperty const* p : n.properties ()) {
		names.push_back (p->name ());
	}
	ASSERT_EQ (31u, names.size ());
	EXPECT_EQ ("p1", names.front ());
	// The re-added p0 sits at the end, which makes p39 the last but one.
	EXPECT_EQ ("p39", names[names.size () - 2]);
	EXPECT_EQ ("p0", names.back ()) << "an added one goes last";
	for (int i = 1; i < 40; ++i) {
		// Multiples of four were removed, so their saved pointers are stale and are left out.
		if (i % 4) {
			EXPECT_EQ (at[i], n.property (("p" + std::to_string (i)).c_str ()))
				<< "still in its place: " << i;
		}
	}
	EXPECT_EQ ("changed", n.property ("p1")->value ());

	/* taken and given back over and over, the places go round */
	XMLNode churn ("Churn");
	for (int i = 0; i < 1000; ++i) {
		std::string const k = "k" + std::to_string (i % 7);
		// In the first seven rounds there is nothing to remove yet: a missing name is simply
		// passed over.
		churn.remove_property (k);
		churn.set_property (k.c_str (), std::string (i % 2 ? "odd, and long enough not to fit" : "even") +
							std::to_string (i));
	}
	ASSERT_EQ (7u, churn.properties ().size ());
	// The last seven rounds wrote the surviving values, one for each name: 993 % 7 is 6, so it
	// starts at k6 and goes on with k0 to k5.
	for (int i = 993; i < 1000; ++i) {
		XMLProperty const* p = churn.property (("k" + std::to_string (i % 7)).c_str ());
		ASSERT_TRUE (p);
		EXPECT_EQ (std::string (i % 2 ? "odd, and long enough not to fit" : "even") + std::to_string (i),
			   p->value ());
	}

	XMLNode copy ("x");
	copy = n;
	EXPECT_TRUE (copy == n);
	XMLNode copied (n);
	EXPECT_TRUE (copied == n);
	copy.remove_property ("p5");
	EXPECT_FALSE (copy == n);

	XMLTree w;
	// The tree takes ownership of its root, so it gets a copy and n stays with the test.
	w.set_root (new XMLNode (n));
	XMLTree r;
	ASSERT_TRUE (r.read_buffer (w.write_buffer ())) << r.error_message ();
	EXPECT_TRUE (*r.root () == n) << "read back, all in one block";
}

TEST (XMLNode, TypedPropertiesRoundTrip)
{
	XMLNode n ("X");
	n.set_property ("b", true);
	n.set_property ("i", -42);
	// The largest 64-bit unsigned value, which would not fit a signed type on the way.
	n.set_property ("u64", uint64_t (18446744073709551615ULL));
	n.set_property ("ll", -9000000000LL);
	n.set_property ("d", 0.1);
	// One third has no exact binary or decimal form, so the equality below needs enough digits in
	// the text.
	n.set_property ("f", 1.0f / 3.0f);
	n.set_property ("e", Shade::Dark);
	n.set_property (std::string ("s"), std::string ("text"));

	bool b = false;
	int i = 0;
	uint64_t u64 = 0;
	long long ll = 0;
	double d = 0;
	float f = 0;
	Shade e = Shade::Light;
	std::string s;
	// The result and the value are tested together: a true return with a wrong value fails as
	// well.
	EXPECT_TRUE (n.get_property ("b", b) && b);
	EXPECT_TRUE (n.get_property ("i", i) && i == -42);
	EXPECT_TRUE (n.get_property ("u64", u64) && u64 == 18446744073709551615ULL);
	EXPECT_TRUE (n.get_property ("ll", ll) && ll == -9000000000LL);
	EXPECT_TRUE (n.get_property ("d", d) && d == 0.1);
	EXPECT_TRUE (n.get_property ("f", f) && f == 1.0f / 3.0f);
	EXPECT_TRUE (n.get_property ("e", e) && e == Shade::Dark);
	// The text holds the registered name, not the number.
	EXPECT_EQ ("Dark", n.property ("e")->value ());
	EXPECT_TRUE (n.get_property (std::string ("s"), s) && s == "text");

	/* missing or unconvertible: false, value untouched */
	i = 5;
	EXPECT_FALSE (n.get_property ("nothing", i));
	// "text" is there but is not a number, so the conversion fails.
	EXPECT_FALSE (n.get_property ("s", i));
	EXPECT_FALSE (n.get_property ("i", u64)); /* -42 is not unsigned */
	EXPECT_EQ (5, i);
}

TEST (XMLNode, ChildrenAddFindRemove)
{
	XMLNode n ("Session");
	// add_child returns the new child, which allows the property to be set in the same statement.
	n.add_child ("Route")->set_property ("name", "a");
	n.add_child ("Bus");
	n.add_child ("Route")->set_property ("name", "b");
	XMLNode* adopted = new XMLNode ("Extra");
	// The node itself is linked in and now belongs to n, hence the same pointer from child ()
	// below.
	n.add_child_nocopy (*adopted);

	EXPECT_EQ (4u, n.children ().size ());
	EXPECT_EQ (2u, n.children ("Route").size ());
	// Of two children with the same name, child () gives the first.
	EXPECT_EQ ("a", n.child ("Route")->property ("name")->value ());
	EXPECT_EQ (adopted, n.child ("Extra"));
	EXPECT_EQ (nullptr, n.child ("None"));

	// With two arguments the match is by property and value, so one Route goes; with one argument,
	// below, it is by element name.
	n.remove_nodes_and_delete ("name", "b");
	EXPECT_EQ (1u, n.children ("Route").size ());
	n.remove_nodes_and_delete ("Route");
	EXPECT_EQ (2u, n.children ().size ());
	EXPECT_EQ ("Bus", n.children ().front ()->name ());
}

TEST (XMLNode, CopiesAreDeepAndCompareByContent)
{
	XMLNode n ("A");
	n.set_property ("x", 1);
	n.add_child ("B")->add_child ("C")->set_property ("y", "2");
	n.add_content ("some text");

	XMLNode copy (n);
	EXPECT_TRUE (copy == n);
	// The change is two levels down: a copy that shared its children would alter n too.
	copy.child ("B")->child ("C")->set_property ("y", "3");
	EXPECT_FALSE (copy == n);
	EXPECT_EQ ("2", n.child ("B")->child ("C")->property ("y")->value ());

	XMLNode parent ("P");
	XMLNode* c = parent.add_child_copy (n);
	EXPECT_NE (c, &n);
	EXPECT_TRUE (*c == n);

	/* assigning a node from its own subtree */
	XMLNode self ("S");
	self.add_child ("Inner")->set_property ("k", "v");
	// The source is a child of the node being overwritten, so the assignment must have its content
	// before the old children are destroyed.
	self = *self.child ("Inner");
	EXPECT_EQ ("Inner", self.name ());
	EXPECT_EQ ("v", self.property ("k")->value ());

	/* property order matters */
	XMLNode p ("N"), q ("N");
	p.set_property ("a", "1");
	p.set_property ("b", "2");
	q.set_property ("b", "2");
	q.set_property ("a", "1");
	EXPECT_FALSE (p == q);
}

TEST (XMLTree, BufferRoundTripKeepsEverything)
{
	XMLTree t;
	XMLNode* root = new XMLNode ("Sorrel");
	root->set_property ("version", 7000);
	// Parsers turn a literal tab or line break in an attribute into a space, so these have to be
	// written as character references to survive.
	root->set_property ("odd", "<&\"'> \t\nend");
	XMLNode* c = root->add_child ("Comment");
	c->add_content ("line one\nline <two> & three");
	root->add_child ("Empty");
	t.set_root (root);

	std::string text = t.write_buffer ();
	ASSERT_FALSE (text.empty ());

	XMLTree back;
	ASSERT_TRUE (back.read_buffer (text)) << back.error_message ();
	// t still owns root after set_root, so the pointer remains good for the comparison.
	EXPECT_TRUE (*back.root () == *root) << text;
	EXPECT_EQ ("line one\nline <two> & three", back.root ()->child ("Comment")->child_content ());
}

TEST (XMLTree, TextPiecesMergeAndLayoutWhitespaceGoes)
{
	XMLTree t;
	ASSERT_TRUE (t.read_buffer ("<a>\n  <b/>\n  x<![CDATA[<y>]]>z<!-- note -->\n</a>"));
	XMLNodeList const& kids = t.root ()->children ();
	ASSERT_EQ (2u, kids.size ());
	EXPECT_EQ ("b", kids.front ()->name ());
	EXPECT_TRUE (kids.back ()->is_content ());
	// The pieces "\n  x", "<y>", "z" and "\n" join across the CDATA section and the comment. The
	// run ahead of <b/> is whitespace alone and was dropped, which leaves two children.
	EXPECT_EQ ("\n  x<y>z\n", kids.back ()->content ()); /* a run with text keeps its spaces */
}

TEST (XMLTree, WhatIsWrittenAlwaysReadsBack)
{
	XMLTree t;
	XMLNode* root = new XMLNode ("R");
	root->set_property ("latin1", std::string ("caf\xe9"));
	// The literal is split because a hex escape takes every hex digit that follows: unsplit,
	// "\x01" and "b" would become one character.
	root->set_property ("controls", std::string ("a\x01"
						     "b\x1f"));
	root->set_property ("utf8", std::string ("d\xc3\xa9j\xc3\xa0 \xe2\x82\xac"));
	root->add_content (std::string ("text \xff\x02"));
	t.set_root (root);

	XMLTree back;
	ASSERT_TRUE (back.read_buffer (t.write_buffer ())) << back.error_message ();
	EXPECT_EQ ("caf\xc3\xa9", back.root ()->property ("latin1")->value ()); /* taken as Latin-1 */
	// Each control character has become U+FFFD, the three bytes ef bf bd.
	EXPECT_EQ ("a\xef\xbf\xbd"
		   "b\xef\xbf\xbd",
		   back.root ()->property ("controls")->value ());
	EXPECT_EQ ("d\xc3\xa9j\xc3\xa0 \xe2\x82\xac", back.root ()->property ("utf8")->value ()); /* unchanged */
	// The byte ff is not UTF-8 and is read as U+00FF, written c3 bf; 02 is a control character and
	// becomes U+FFFD.
	EXPECT_EQ ("text \xc3\xbf\xef\xbf\xbd", back.root ()->child_content ());

	/* names cannot be repaired: the write fails and says why */
	struct {
		char const* element;
		char const* property;
	} const bad[] = { { "1st", "ok" }, { "with space", "ok" }, { "ok", "a b" }, { "ok", "" } };
	for (auto const& b : bad) {
		XMLTree w;
		XMLNode* r = new XMLNode ("Root");
		r->add_child (b.element);
		// A valid property on the child, so that the name under test is the sole reason for the
		// failure.
		r->children ().back ()->set_property ("x", "1");
		// An empty property entry selects another case: a child element whose name is empty.
		if (*b.property) {
			r->children ().back ()->set_property (b.property, "1");
		} else {
			r->children ().back ()->add_child ("");
		}
		w.set_root (r);
		EXPECT_EQ ("", w.write_buffer ()) << b.element << "/" << b.property;
		EXPECT_NE (std::string::npos, w.error_message ().find ("not a valid XML")) << w.error_message ();
	}
}

TEST (XMLTree, ANameThatReadsAlsoWritesBack)
{
	/* names the parser takes: a character beyond the old name tables
	   (U+6CB2C), a combining mark after the first, a colon, a dot */
	char const* const names[] = { "\xf1\xac\xac\xacname", "e\xcc\x81", "ns:key", "a.b-c" };
	/* read straight and, behind a DTD, through the tree; a prefix stays
	   part of the name either way, declared or not */
	for (char const* head : { "", "<!DOCTYPE R>" }) {
		for (char const* n : names) {
			XMLTree t;
			// Uses the name both for an attribute and for an element, as in <R
			// a.b-c="1"><a.b-c/></R>.
			ASSERT_TRUE (t.read_buffer (std::string (head) + "<R " + n + "=\"1\"><" + n + "/></R>"))
				<< n << ": " << t.error_message ();
			ASSERT_EQ (1u, t.root ()->children ().size ());
			EXPECT_EQ (n, t.root ()->children ().front ()->name ()) << head;
			EXPECT_TRUE (t.root ()->property (n)) << n << " " << head;
			XMLTree back;
			ASSERT_TRUE (back.read_buffer (t.write_buffer ())) << n << ": " << t.error_message ();
			EXPECT_TRUE (*back.root () == *t.root ()) << n << " " << head;
		}
	}
	XMLTree declared;
	// Here the prefix is declared, and the lookups below still need it in the name.
	ASSERT_TRUE (declared.read_buffer ("<R xmlns:n=\"urn:x\"><n:C n:a=\"1\"/></R>"));
	EXPECT_TRUE (declared.root ()->child ("n:C"));
	EXPECT_TRUE (declared.root ()->child ("n:C")->property ("n:a"));
	/* a combining mark cannot start a name */
	XMLTree w;
	// U+0301 comes first here, whereas "e\xcc\x81" above has it second and is accepted. The
	// literal is split to keep the "e" out of the hex escape.
	w.set_root (new XMLNode ("\xcc\x81"
				 "e"));
	EXPECT_EQ ("", w.write_buffer ());
}

struct DamagedCase {
	char const* text;
	char const* why;
};

TEST (XMLTree, DamagedTextGivesFalseAndAMessage)
{
	DamagedCase const cases[] = {
		{ "", "empty" },
		{ "   \n", "only whitespace" },
		{ "<Session><Route></Session>", "mismatched end tag" },
		{ "<Session", "truncated" },
		{ "<a x=\"1\" x=\"2\"/>", "duplicate attribute" },
		{ "\x00\x01\x02", "binary" },
		{ "<a>&undefined;</a>", "undefined entity" },
		{ "<a/><b/>", "two roots" },
		{ "not xml at all", "plain text" },
	};
	for (auto const& c : cases) {
		XMLTree t;
		EXPECT_FALSE (t.read_buffer (std::string (c.text))) << c.why;
		EXPECT_FALSE (t.error_message ().empty ()) << c.why;
		// A failed read leaves no partial tree behind.
		EXPECT_EQ (nullptr, t.root ()) << c.why;
	}

	XMLTree t;
	// The error shows up where </Session> meets the open Route, on the third line.
	ASSERT_FALSE (t.read_buffer ("<Session>\n<Route>\n</Session>\n"));
	EXPECT_NE (std::string::npos, t.error_message ().find ("line 3")) << t.error_message ();
}

TEST (XMLTree, NeverLoadsOutsideEntities)
{
	// mkstemp fills in the X's in place, so this must be a writable array and not a pointer to a
	// literal.
	char tmpl[] = "/tmp/kiln-xml-secret-XXXXXX";
	int fd = mkstemp (tmpl);
	ASSERT_GE (fd, 0);
	// The file exists and has content, so the refusal below cannot come from a missing file.
	ASSERT_EQ (6, write (fd, "SECRET", 6));
	close (fd);

	std::string const doc = std::string ("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file://") +
				tmpl + "\">]>\n<r a=\"&x;\">&x;</r>\n";
	XMLTree t;
	EXPECT_FALSE (t.read_buffer (doc));
	EXPECT_EQ (nullptr, t.root ());

	/* exponential entity expansion is refused too */
	std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
	char prev = 'a';
	// Each entity names the one before it ten times: a is 10 characters, b 100, and k would come
	// to 10^11.
	for (char e = 'b'; e <= 'k'; ++e) {
		bomb += std::string ("<!ENTITY ") + e + " \"";
		for (int n = 0; n < 10; ++n) {
			bomb += std::string ("&") + prev + ";";
		}
		bomb += "\">";
		prev = e;
	}
	bomb += "]><l>&k;</l>";
	XMLTree b;
	EXPECT_FALSE (b.read_buffer (bomb));
	unlink (tmpl);
}

class XMLFile : public testing::Test
{
protected:
	void SetUp () override
	{
		char tmpl[] = "/tmp/kiln-xml-XXXXXX";
		// The folder name is known once mkdtemp has filled in the template, so dir and path are
		// set afterwards. A failed ASSERT here keeps the test body from running.
		ASSERT_NE (nullptr, mkdtemp (tmpl));
		dir = tmpl;
		path = dir + "/state.xml";
	}
	// Removes the folder with whatever the test left in it, links and device nodes included.
	void TearDown () override
	{
		std::string cmd = "rm -rf '" + dir + "'";
		ASSERT_EQ (0, system (cmd.c_str ()));
	}
	// Reads the file afresh on each call, so texts from before and after a write can be compared.
	// A file that cannot be opened gives an empty string.
	std::string file_text () const
	{
		std::ifstream f (path);
		std::stringstream s;
		s << f.rdbuf ();
		return s.str ();
	}
	std::string dir;
	std::string path;
};

TEST_F (XMLFile, WriteReplacesAtomicallyAndReadsBack)
{
	// This constructor reads the file right away; failure shows as a null root and a message.
	XMLTree t (path + ".absent");
	EXPECT_EQ (nullptr, t.root ());
	EXPECT_NE (std::string::npos, t.error_message ().find ("cannot open"));

	XMLTree w;
	w.set_root (new XMLNode ("One"));
	ASSERT_TRUE (w.write (path)) << w.error_message ();
	w.set_root (new XMLNode ("Two"));
	// Without an argument the tree writes to the path of its previous write.
	ASSERT_TRUE (w.write ());

	XMLTree r (path);
	ASSERT_NE (nullptr, r.root ()) << r.error_message ();
	EXPECT_EQ ("Two", r.root ()->name ());

	/* nothing but the file itself is left in the folder */
	std::string cmd = "test $(ls -A '" + dir + "' | wc -l) -eq 1";
	EXPECT_EQ (0, system (cmd.c_str ()));
}

TEST_F (XMLFile, FailedWriteLeavesTheOldFile)
{
	XMLTree w;
	w.set_root (new XMLNode ("Old"));
	ASSERT_TRUE (w.write (path));
	std::string before = file_text ();

	XMLTree none;
	// A tree without a root must be refused before the existing file is opened for writing or
	// replaced.
	EXPECT_FALSE (none.write (path)); /* no root */
	EXPECT_EQ (before, file_text ());

	XMLTree elsewhere;
	elsewhere.set_root (new XMLNode ("New"));
	// The folders do not exist and are not created; the failure must leave a message and the first
	// file as it was.
	EXPECT_FALSE (elsewhere.write (dir + "/no/such/folder/state.xml"));
	EXPECT_FALSE (elsewhere.error_message ().empty ());
	EXPECT_EQ (before, file_text ());
}

TEST_F (XMLFile, WritingThroughALinkKeepsTheLink)
{
	std::string const real = dir + "/real.xml";
	std::string const link = dir + "/link.xml";
	XMLTree w;
	w.set_root (new XMLNode ("First"));
	ASSERT_TRUE (w.write (real));
	ASSERT_EQ (0, symlink (real.c_str (), link.c_str ()));
	w.set_root (new XMLNode ("Second"));
	ASSERT_TRUE (w.write (link)) << w.error_message ();

	struct stat st;
	// lstat looks at the link itself; stat would follow it and report the regular file behind it.
	ASSERT_EQ (0, lstat (link.c_str (), &st));
	EXPECT_TRUE (S_ISLNK (st.st_mode));
	XMLTree r (real);
	ASSERT_NE (nullptr, r.root ());
	EXPECT_EQ ("Second", r.root ()->name ());
}

/* What a configuration or state file name may point at besides a file:
 * the read says so at once, and the write leaves it as it was. */
TEST_F (XMLFile, NeitherReadNorWrittenThroughAFifoOrADevice)
{
	std::string const fifo = dir + "/fifo";
	ASSERT_EQ (0, mkfifo (fifo.c_str (), 0644));
	std::vector<std::string> targets { fifo };
	std::string const dev = dir + "/zero";
	// Making a device node takes privileges that the test may not have, so the result decides
	// whether that target is included.
	bool const have_device = mknod (dev.c_str (), S_IFCHR | 0666, makedev (1, 5)) == 0;
	if (have_device) {
		targets.push_back (dev);
	} else {
		std::cout << "cannot make a device node here: only the FIFO is checked\n";
	}
	for (auto const& target : targets) {
		// The path under test is a link to the target, so the read and the write both have to
		// judge what lies behind the link.
		ASSERT_EQ (0, symlink (target.c_str (), path.c_str ()));
		// A plain open of a FIFO for reading waits for a writer, and there is none: that this line
		// returns is part of the check.
		XMLTree r (path);
		EXPECT_EQ (nullptr, r.root ()) << target;
		EXPECT_NE (std::string::npos, r.error_message ().find ("not a regular file")) << r.error_message ();

		XMLTree w;
		w.set_root (new XMLNode ("Saved"));
		EXPECT_FALSE (w.write (path)) << target;
		EXPECT_NE (std::string::npos, w.error_message ().find ("not replaced")) << w.error_message ();
		struct stat st;
		ASSERT_EQ (0, lstat (target.c_str (), &st));
		EXPECT_FALSE (S_ISREG (st.st_mode)) << target << " was replaced";
		ASSERT_EQ (0, lstat (path.c_str (), &st));
		EXPECT_TRUE (S_ISLNK (st.st_mode));
		/* and nothing was left beside it */
		std::string cmd = "test $(ls -A '" + dir + "' | wc -l) -eq " + std::to_string (targets.size () + 1);
		EXPECT_EQ (0, system (cmd.c_str ())) << target;
		// symlink fails on a name that exists, so the link must go before the next target.
		ASSERT_EQ (0, unlink (path.c_str ()));
	}
}

TEST_F (XMLFile, DamagedFileNamesTheFile)
{
	{
		// The inner block closes the stream, which puts the text in the file before the tree reads
		// it.
		std::ofstream f (path);
		f << "<Session><Routes>";
	}
	XMLTree t (path);
	EXPECT_EQ (nullptr, t.root ());
	EXPECT_NE (std::string::npos, t.error_message ().find (path)) << t.error_message ();
}

/* a look at a big file's header: the root's attributes alone, yet the file
 * is refused when the full read would refuse it */
TEST_F (XMLFile, TheRootAloneIsKeptButTheWholeFileIsChecked)
{
	struct Case {
		char const* why;
		char const* text;
		// Holds for both ways of reading: the full tree and the root alone must agree.
		bool readable;
	};
	Case const cases[] = {
		{ "children and text", "<S a=\"1\" b=\"x&amp;y\">t<R><C/></R>more<R/></S>", true },
		{ "a DTD, read by the slower path", "<!DOCTYPE S []>\n<S a=\"1\" b=\"x&amp;y\"><R/>t</S>", true },
		{ "damaged deep inside", "<S a=\"1\"><R><C></R></S>", false },
		{ "cut short", "<S a=\"1\"><R>", false },
		{ "a second root", "<S a=\"1\"/><S/>", false },
	};
	for (Case const& c : cases) {
		{
			// Opening truncates the file, so nothing of the previous case remains.
			std::ofstream f (path);
			f << c.text;
		}
		XMLTree full (path);
		std::string why;
		// The result is a node for the caller to own, or null with the reason in why.
		std::unique_ptr<XMLNode> head (xml_read_root (path, why));
		ASSERT_EQ (head != nullptr, c.readable) << c.why << ": " << why;
		ASSERT_EQ (full.root () != nullptr, c.readable) << c.why;
		if (!c.readable) {
			// The short read must give the very message of the full read, file name included.
			EXPECT_EQ (full.error_message (), why) << c.why;
			EXPECT_NE (std::string::npos, why.find (path)) << c.why;
			continue;
		}
		EXPECT_TRUE (head->children ().empty ()) << c.why;
		EXPECT_FALSE (full.root ()->children ().empty ()) << c.why;
		// Rebuilds the full root without its children and text, in the same property order, to get
		// what the short read should return.
		XMLNode bare (full.root ()->name ());
		for (XMLProperty const* p : full.root ()->properties ()) {
			bare.set_property (p->name ().c_str (), p->value ());
		}
		EXPECT_TRUE (bare == *head) << c.why;
	}
}

} // namespace

TEST (XMLText, NamesTakenInBecomeTextXmlHolds)
{
	struct {
		char const* why;
		std::string in, out;
	} const cases[] = {
		{ "plain", "Bass 2", "Bass 2" },
		{ "UTF-8 kept", "d\xc3\xa9j\xc3\xa0", "d\xc3\xa9j\xc3\xa0" },
		{ "Latin-1 byte", "Caf\xe9", "Caf\xc3\xa9" },
		{ "overlong form", "a\xc0\xaf", "a\xc3\x80\xc2\xaf" },
		{ "U+FFFE and U+FFFF", "\xef\xbf\xbe\xef\xbf\xbf", "\xef\xbf\xbd\xef\xbf\xbd" },
		{ "control code", "a\x01", "a\xef\xbf\xbd" },
		{ "tab kept", "a\tb", "a\tb" },
	};
	for (auto const& c : cases) {
		// The two odd cases differ: c0 af is not UTF-8, so each byte is taken as Latin-1 and gives
		// c3 80 c2 af. U+FFFE is well encoded but barred from XML, so its three bytes become one
		// U+FFFD.
		EXPECT_EQ (xml_valid_text (c.in), c.out) << c.why;
	}
}

/* The check a writer makes instead of parsing what it wrote: text passes
 * exactly when the parser reads it, as an attribute value and as text. */
TEST (XMLText, TextPassesTheCheckWhenTheParserReadsIt)
{
	struct {
		char const* why;
		std::string in;
		size_t bad; // npos: passes
	} const cases[] = {
		{ "plain", "Bass 2", std::string::npos },
		{ "tab and line breaks", "a\tb\nc\rd", std::string::npos },
		{ "two, three and four bytes", "d\xc3\xa9 \xe2\x99\xaa \xf0\x9d\x84\x9e", std::string::npos },
		{ "the last character", "\xf4\x8f\xbf\xbf", std::string::npos },
		{ "control code", "a\x01", 1 },
		{ "Latin-1 byte", "Caf\xe9", 3 },
		{ "overlong form", "a\xc0\xaf", 1 },
		{ "surrogate", "a\xed\xa0\x80", 1 },
		{ "U+FFFE", "ab\xef\xbf\xbe", 2 },
		{ "U+FFFF", "\xef\xbf\xbf", 0 },
		{ "past U+10FFFF", "\xf4\x90\x80\x80", 0 },
		{ "cut short", "a\xe2\x99", 1 },
		/* past eight bytes the check goes a word at a time */
		{ "long plain text", "a line of plain text, ~ and DEL \x7f", std::string::npos },
		{ "long with breaks", "one\ttwo\nthree four five", std::string::npos },
		{ "control code in the first word",
		  "abc\x01"
		  "defghijk",
		  3 },
		{ "control code after a word", "        \x1f", 8 },
		{ "Latin-1 byte after a word", "ArrangeCaf\xe9 etc.", 10 },
		{ "long two-byte text", "cr\xc3\xa9\xc3\xa9 d\xc3\xa9j\xc3\xa0 vu", std::string::npos },
	};
	for (auto const& c : cases) {
		const size_t n = c.in.size ();
		// The function returns the offset of the first bad character, or the length if there is
		// none. For "Caf\xe9" that is 3; for the cut "a\xe2\x99" it is 1, where the broken
		// sequence starts.
		EXPECT_EQ (xml_invalid_char (c.in.data (), n), c.bad == std::string::npos ? n : c.bad) << c.why;
		// The samples contain no markup characters or quotes, so a refused document can be put
		// down to the character under test.
		for (std::string const& doc : { "<R v=\"" + c.in + "\"/>", "<R>" + c.in + "</R>" }) {
			XMLTree t;
			EXPECT_EQ (t.read_buffer (doc), c.bad == std::string::npos) << c.why << ": " << doc;
		}
	}
	// Letters outside ASCII are allowed in a name. The literal is split so that the "e" is not
	// read as part of the hex escape.
	EXPECT_TRUE (xml_valid_name ("Gr\xc3\xb6\xc3\x9f"
				     "e"));
	EXPECT_FALSE (xml_valid_name ("1st"));
	EXPECT_FALSE (xml_valid_name ("a b"));
}

TEST (XMLTree, ADamagedFileGivesWhatCouldBeRead)
{
	char tmpl[] = "/tmp/mz-xml-salvage-XXXXXX";
	std::string const dir = mkdtemp (tmpl);
	std::string const file = dir + "/f.xml";
	struct {
		char const* why;
		std::string text;
		std::vector<std::string> kept; // the root's first children, as read
		bool readable;
	} const cases[] = {
		{ "cut short", "<R><A v=\"1\"/><B v=\"2\"/><C v=", { "A", "B" }, true },
		{ "a stray close", "<R><A v=\"1\"/></X><B v=\"2\"/></R>", { "A" }, true },
		{ "nothing at all", "", {}, false },
		{ "no element", "just text", {}, false },
		{ "sound", "<R><A v=\"1\"/></R>", { "A" }, true },
	};
	for (auto const& c : cases) {
		FILE* f = fopen (file.c_str (), "w");
		fputs (c.text.c_str (), f);
		fclose (f);
		XMLTree plain;
		// The plain read tells whether the file is sound, and the salvaging read is held against
		// that.
		bool const sound = plain.read (file);
		XMLTree t;
		ASSERT_EQ (t.read_salvaging (file), c.readable) << c.why << ": " << t.error_message ();
		// A salvaging read can succeed and still leave a message: it is empty exactly when the
		// plain read accepts the file.
		EXPECT_EQ (sound, t.error_message ().empty ()) << c.why << ": " << t.error_message ();
		if (!sound) {
			EXPECT_NE (t.error_message ().find (file), std::string::npos)
				<< c.why << ": " << t.error_message ();
		}
		std::vector<std::string> got;
		// An unreadable file has no root to ask, so an empty list takes its place.
		for (XMLNode const* n : c.readable ? t.root ()->children () : XMLNodeList ()) {
			got.push_back (n->name ());
		}
		// Compares as many children as the case lists. The cut-off C may or may not turn up after
		// A and B, and either passes; a missing A or B still fails, as the size is never raised.
		got.resize (std::min (got.size (), c.kept.size ()));
		EXPECT_EQ (got, c.kept) << c.why;
		if (c.readable) {
			// The first child must come with its attribute, not just its name.
			EXPECT_EQ (t.root ()->children ().front ()->property ("v")->value (), "1") << c.why;
		}
	}
	// rmdir takes an empty folder, so the file goes first.
	unlink (file.c_str ());
	rmdir (dir.c_str ());
}

/* a sound document reads the same through the fast path as through the
 * parser's own tree (which a salvaging read uses) */
TEST (XMLTree, TheFastReadGivesTheTreeReadsNodes)
{
	char tmpl[] = "/tmp/mz-xml-fast-XXXXXX";
	std::string const dir = mkdtemp (tmpl);
	std::string const file = dir + "/f.xml";
	// The samples cover what two readers could treat differently: character references, text
	// broken up by CDATA, comments and instructions, layout whitespace, a prolog, prefixes and
	// characters outside ASCII.
	char const* const docs[] = {
		"<R a=\"&lt;&amp;&gt;&quot;&apos;\" b=\"&#9;&#10;x&#x41;\"/>",
		"<R>one <![CDATA[<two>]]> three<!-- gone --> four<?pi gone?>five</R>",
		"<R>\n  <A/>\n  text &amp; more\n  <B>  </B>\n</R>",
		"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- before -->\n<R><A x=\"1\" y=\"2\"><B/></A>tail</R>",
		"<n:R xmlns:n=\"urn:x\" n:a=\"1\"><n:C/></n:R>",
		("<R v=\"Gr\xc3\xb6\xc3\x9f"
		 "e\">\xe2\x82\xac</R>"),
	};
	for (char const* doc : docs) {
		FILE* f = fopen (file.c_str (), "w");
		fputs (doc, f);
		fclose (f);
		XMLTree fast, tree;
		// The same bytes go in twice, from memory here and from the file in the next statement, so
		// a difference must come from the way of reading.
		ASSERT_TRUE (fast.read_buffer (doc)) << doc << ": " << fast.error_message ();
		ASSERT_TRUE (tree.read_salvaging (file)) << doc;
		EXPECT_TRUE (*fast.root () == *tree.root ())
			<< doc << "\nfast: " << fast.write_buffer () << "\ntree: " << tree.write_buffer ();
	}
	unlink (file.c_str ());
	rmdir (dir.c_str ());
}
