/* Destruction notices, drop requests and the exception texts. */

#include <gtest/gtest.h>

#include <kiln/destructible.h>
#include <kiln/failed_constructor.h>

TEST (Destructible, NoticeOnDestructionDropRequestOnlyOnDemand)
{
	int noticed = 0, dropped = 0;
	Kiln::ScopedConnectionList l;
	{
		Kiln::Destructible d;
		d.destruction_notice.connect_same_thread (l, [&] () { ++noticed; });
		d.DropReferences.connect_same_thread (l, [&] () { ++dropped; });
		d.drop_references ();
		EXPECT_EQ (dropped, 1);
		EXPECT_EQ (noticed, 0);

		Kiln::Destructible copy (d); /* a new object with no listeners */
		EXPECT_TRUE (copy.Destroyed.empty ());
	}
	EXPECT_EQ (noticed, 1);
	EXPECT_EQ (dropped, 1);
	l.drop_connections (); /* the signals are gone: nothing happens */
}

TEST (Exceptions, Texts)
{
	EXPECT_STREQ (failed_constructor ().what (), "failed constructor");
	EXPECT_STREQ (unknown_type ().what (), "unknown type");
	try {
		throw failed_constructor ();
	} catch (std::exception const& e) {
		EXPECT_STREQ (e.what (), "failed constructor");
	}
}
