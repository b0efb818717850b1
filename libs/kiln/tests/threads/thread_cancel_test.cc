/* pthread_cancel_all: the threads started through the support library
   that still run are cancelled, the caller and ended threads are not. */

#include <atomic>
#include <unistd.h>

#include <gtest/gtest.h>

#include <kiln/thread.h>

namespace {

struct Pipe {
	int fd[2];
	Pipe () { EXPECT_EQ (0, pipe (fd)); }
	~Pipe ()
	{
		close (fd[0]);
		close (fd[1]);
	}
};

std::atomic<int> unwound (0);

struct Unwinds {
	~Unwinds () { ++unwound; }
};

/* blocks in read(), a cancellation point, until cancelled or fed */
void*
reader (void* arg)
{
	Unwinds u;
	char c;
	if (read (*static_cast<int*> (arg), &c, 1) == 1) {
		return arg;
	}
	return nullptr;
}

void*
returns_at_once (void* arg)
{
	return arg;
}

struct Canceller {
	int fd;
	pthread_t blocked;
};

void*
cancels_others (void* arg)
{
	Canceller* c = static_cast<Canceller*> (arg);
	pthread_create_and_store ("blocked", &c->blocked, reader, &c->fd);
	pthread_cancel_all ();
	return arg;
}

} // namespace

TEST (ThreadCancel, LiveThreadsAreCancelledAndUnwound)
{
	Pipe p;
	unwound = 0;
	pthread_t done;
	ASSERT_EQ (0, pthread_create_and_store ("done", &done, returns_at_once, &p));
	void* rv = nullptr;
	ASSERT_EQ (0, pthread_join (done, &rv));
	EXPECT_EQ (&p, rv);

	pthread_t blocked[3];
	for (pthread_t& t : blocked) {
		ASSERT_EQ (0, pthread_create_and_store ("blocked", &t, reader, &p.fd[0]));
	}
	pthread_cancel_all ();
	for (pthread_t t : blocked) {
		ASSERT_EQ (0, pthread_join (t, &rv));
		EXPECT_EQ (PTHREAD_CANCELED, rv);
	}
	/* cancellation unwinds the C++ frames of each */
	EXPECT_EQ (3, unwound.load ());

	/* nothing left to cancel: a new thread runs to its own end */
	pthread_cancel_all ();
	pthread_t fed;
	ASSERT_EQ (0, pthread_create_and_store ("fed", &fed, reader, &p.fd[0]));
	ASSERT_EQ (1, write (p.fd[1], "x", 1));
	ASSERT_EQ (0, pthread_join (fed, &rv));
	EXPECT_EQ (&p.fd[0], rv);
}

TEST (ThreadCancel, CallerIsSpared)
{
	Pipe p;
	Canceller c { p.fd[0], pthread_t () };
	pthread_t t;
	ASSERT_EQ (0, pthread_create_and_store ("canceller", &t, cancels_others, &c));
	void* rv = nullptr;
	ASSERT_EQ (0, pthread_join (t, &rv));
	EXPECT_EQ (&c, rv);
	ASSERT_EQ (0, pthread_join (c.blocked, &rv));
	EXPECT_EQ (PTHREAD_CANCELED, rv);
}
