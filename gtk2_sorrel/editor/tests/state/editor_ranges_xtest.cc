/* The loop and punch ranges as a running program's editor sets them:
 * one location of each, the transport's, every change one undo step. */
#include <gtest/gtest.h>

#include <filesystem>

#include "sorrel/location.h"
#include "sorrel/session.h"

#include "app/sorrel_ui.h"
#include "editor/editor.h"
#include "tests/app_fixture.h"

using SORREL::Location;

namespace {

class EditorRangesTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-ranges-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
	}

	static void TearDownTestSuite ()
	{
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}
};

} // namespace

TEST_F (EditorRangesTest, LoopAndPunchRangesAreMadeOnceMovedAfterAndUndoneInOneStep)
{
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (ed && s);

	struct Kind {
		char const* name;
		Location::Flags flag;
		void (Editor::*set) (SORREL::samplepos_t, SORREL::samplepos_t, std::string const&);
		Location* (Editor::*get) ();
	};
	Kind const kinds[] = {
		{ "Loop", Location::IsAutoLoop, &Editor::set_loop_range, &Editor::transport_loop_location },
		{ "Punch", Location::IsAutoPunch, &Editor::set_punch_range, &Editor::transport_punch_location },
	};
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.name);
		ASSERT_EQ ((ed->*k.get) (), nullptr);
		size_t const n = s->locations ()->list ().size ();
		uint32_t const depth = s->undo_depth ();

		(ed->*k.set) (1000, 48000, "set range");
		Location* l = (ed->*k.get) ();
		ASSERT_TRUE (l);
		EXPECT_EQ (l->name (), k.name);
		EXPECT_TRUE (l->flags () & k.flag);
		EXPECT_EQ (l->start (), 1000);
		EXPECT_EQ (l->end (), 48000);
		EXPECT_EQ (s->undo_depth (), depth + 1);
		EXPECT_EQ (s->next_undo (), "set range");
		EXPECT_EQ (ed->reversible_command_depth (), 0u);

		/* a hidden range is shown again by the same step that moves it */
		l->set_hidden (true, 0);
		(ed->*k.set) (2000, 96000, "move range");
		EXPECT_EQ ((ed->*k.get) (), l) << "made once";
		EXPECT_FALSE (l->is_hidden ());
		EXPECT_EQ (l->start (), 2000);
		EXPECT_EQ (l->end (), 96000);
		EXPECT_EQ (s->undo_depth (), depth + 2);
		s->undo (1);
		EXPECT_EQ (l->start (), 1000);
		EXPECT_EQ (l->end (), 48000);
		EXPECT_TRUE (l->is_hidden ());

		/* the first step undone: no such range any more */
		s->undo (1);
		EXPECT_EQ ((ed->*k.get) (), nullptr);
		EXPECT_EQ (s->locations ()->list ().size (), n);

		/* a range the session cannot hold changes nothing */
		(ed->*k.set) (-5, 100, "bad range");
		EXPECT_EQ ((ed->*k.get) (), nullptr);
		EXPECT_EQ (s->undo_depth (), depth);
	}
}
