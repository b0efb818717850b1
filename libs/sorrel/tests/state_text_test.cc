/*
 * Builds small XML trees, turns them into text with state_to_text, and checks that text either by
 * parsing it back through XMLTree or by comparing its exact bytes.
 */
#include <gtest/gtest.h>

#include <kiln/xml++.h>

#include "../src/session/state_text.h"

TEST (StateText, ReadsBackAsTheSameTree)
{
	XMLNode root ("Session");
	root.set_property ("name", std::string ("Tom & Jerry's \"best\" <take>"));
	// An XML parser reads a literal newline or tab in an attribute as a space, so these survive
	// only as character references.
	root.set_property ("path", std::string ("line one\nline two\ttabbed\r"));
	root.set_property ("unicode", std::string ("Ünïcødé ♪"));
	XMLNode* routes = root.add_child ("Routes");
	routes->add_child ("Route")->set_property ("name", std::string ("a>b"));
	routes->add_child ("Route");
	XMLNode* desc = root.add_child ("description");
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
	// The literal is split because a hex escape takes in every hex digit after it: joined, the d
	// would become part of the escape.
	root.set_property ("name", std::string ("a\"b<&>c\n\t\r\x07"
						"d"));
	root.add_child ("note")->add_content ("q\"<&>\n\t\r\x07z");
	// Quotes, tabs and line breaks are escaped in the value but stay literal in the note's text.
	EXPECT_EQ (SORREL::state_to_text (root), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
						 "<Session name=\"a&quot;b&lt;&amp;&gt;c&#10;&#9;&#13;d\">\n"
						 "  <note>q\"&lt;&amp;&gt;\n\t\rz</note>\n"
						 "</Session>\n");
}
