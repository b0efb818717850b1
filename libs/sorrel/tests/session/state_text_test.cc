/*
 * Builds small node trees, turns them into XML text and judges that text in three ways: by parsing
 * it back with XMLTree, by comparing it to exact bytes, and by holding state_to_checked_text
 * against state_to_text plus state_text_error. The last of these runs a table of spoiled trees
 * through both paths and expects the same text and the same reason from each.
 */
#include <gtest/gtest.h>

#include <functional>

#include <kiln/xml++.h>

#include "../../src/session/state_text.h"

TEST (StateText, ReadsBackAsTheSameTree)
{
	XMLNode root ("Session");
	root.set_property ("name", std::string ("Tom & Jerry's \"best\" <take>"));
	// An XML parser turns a bare newline or tab in an attribute value into a space, so these come
	// back intact only if written as character references.
	root.set_property ("path", std::string ("line one\nline two\ttabbed\r"));
	root.set_property ("unicode", std::string ("Ünïcødé ♪"));
	XMLNode* routes = root.add_child ("Routes");
	routes->add_child ("Route")->set_property ("name", std::string ("a>b"));
	routes->add_child ("Route");
	XMLNode* desc = root.add_child ("description");
	// The spaces at both ends must survive, so the writer may not indent or trim an element's
	// text.
	desc->add_content ("  two spaces, a <tag> & a\nline break  ");

	XMLTree tree;
	ASSERT_TRUE (tree.read_buffer (SORREL::state_to_text (root))) << tree.error_message ();
	ASSERT_TRUE (tree.root ());
	EXPECT_TRUE (*tree.root () == root);
	EXPECT_EQ (tree.root ()->child ("description")->child_content (), "  two spaces, a <tag> & a\nline break  ");
}

TEST (StateText, ControlCharactersThatXmlCannotHoldAreDropped)
{
	XMLNode root ("Session");
	root.set_property ("name", std::string ("bell\x07here"));
	XMLTree tree;
	ASSERT_TRUE (tree.read_buffer (SORREL::state_to_text (root))) << tree.error_message ();
	EXPECT_EQ (tree.root ()->property ("name")->value (), "bellhere");
}

/* the saved bytes: what each character becomes in a value and in text */
TEST (StateText, EscapesAsTheFileHasThem)
{
	XMLNode root ("Session");
	// The literal is split because a hex escape takes in every hex digit after it: \x07d would be
	// the single character 0x7d.
	root.set_property ("name", std::string ("a\"b<&>c\n\t\r\x07"
						"d"));
	root.add_child ("note")->add_content ("q\"<&>\n\t\r\x07z");
	EXPECT_EQ (SORREL::state_to_text (root), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
						 "<Session name=\"a&quot;b&lt;&amp;&gt;c&#10;&#9;&#13;d\">\n"
						 "  <note>q\"&lt;&amp;&gt;\n\t\rz</note>\n"
						 "</Session>\n");
}

/* Written and checked in one pass, a tree gives the text state_to_text
 * gives and the reason state_text_error gives, the first bad name first. */
TEST (StateText, TheOnePassCheckSaysWhatTheTwoStepsSay)
{
	struct Case {
		char const* what;
		// Gets the tree the loop builds and relies on its Routes, Route and description nodes.
		std::function<void (XMLNode&)> spoil;
		bool fine;
	};
	Case const cases[] = {
		{ "a good tree", [] (XMLNode&) {}, true },
		{ "a bad element name deep down",
		  [] (XMLNode& r) { r.child ("Routes")->child ("Route")->add_child ("1st"); }, false },
		{ "a bad attribute name", [] (XMLNode& r) { r.child ("Routes")->set_property ("a b", 1); }, false },
		{ "two bad names: the first in document order",
		  [] (XMLNode& r) {
			  // An element's attributes come before its children, and 3rd is appended after
			  // description, so "x y" is met first.
			  r.child ("Routes")->set_property ("x y", 1);
			  r.child ("Routes")->child ("Route")->add_child ("2nd");
			  r.add_child ("3rd");
		  },
		  false },
		{ "a bad name in mixed content", [] (XMLNode& r) { r.child ("description")->add_child ("-inner"); },
		  false },
		{ "a byte XML cannot hold",
		  [] (XMLNode& r) { r.child ("description")->add_content (std::string ("\xff\xfe")); }, false },
		{ "a bad byte after escapes and characters of two, three and four bytes in a value",
		  [] (XMLNode& r) {
			  // The last \xc3 begins a two-byte character whose second byte never comes.
			  r.child ("Routes")->set_property (
				  "note", std::string ("<&>\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\xc3"));
		  },
		  false },
		{ "a character XML has no place for (U+FFFF)",
		  [] (XMLNode& r) { r.child ("Routes")->set_property ("note", std::string ("ab\xef\xbf\xbf")); },
		  false },
		{ "a bad byte in an element within mixed content",
		  [] (XMLNode& r) {
			  r.child ("description")->add_child ("em")->set_property ("v", std::string ("<x\x80"));
		  },
		  false },
		{ "a bad name after a bad byte: the name is told",
		  [] (XMLNode& r) {
			  // This byte stands ahead of the 4th element in the document, so a check that stopped
			  // at the first problem would never reach the name.
			  r.child ("description")->add_content (std::string ("\xff"));
			  r.add_child ("4th");
		  },
		  false },
	};
	for (Case const& c : cases) {
		XMLNode root ("Session");
		root.set_property ("name", std::string ("Ünïcødé"));
		root.add_child ("Routes")->add_child ("Route")->set_property ("name", std::string ("a>b"));
		root.add_child ("description")->add_content ("text");
		c.spoil (root);
		std::string why;
		std::string const text = SORREL::state_to_checked_text (root, why);
		// The text must match for spoiled trees too, not only for the good one.
		EXPECT_EQ (SORREL::state_to_text (root), text) << c.what;
		EXPECT_EQ (SORREL::state_text_error (root, text), why) << c.what;
		EXPECT_EQ (c.fine, why.empty ()) << c.what << ": " << why;
	}
}
