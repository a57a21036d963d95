// The timeline widget on the offscreen platform: a record list starts
// playback at the first recording, the picture shows its bar under the
// marker, and a drag that comes to rest moves playback to the new cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "ui/timeline_wnd.h"

namespace {

void Mouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons, quint64 ms) {
  const QPoint at(x, w->height() / 2);
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  e.setTimestamp(ms);
  QApplication::sendEvent(w, &e);
}

TEST(TimelineWidget, PlaysTheFirstRecordingThenWhereADragComesToRest) {
  std::vector<CloudRecord> day(2);
  day[0].start = 1715328000;  // 08:00 UTC
  day[0].duration = 1800;
  day[1].start = 1715364000;
  day[1].duration = 600;
  day[1].tag = 1;

  CTimelineWnd w;
  w.resize(1920, 48);
  std::vector<int64_t> played;
  w.play_at = [&](int64_t t) { played.push_back(t); };
  w.SetRecords(&day, day[0].start - 3600);
  ASSERT_EQ(played, std::vector<int64_t>{day[0].start});

  // The first recording's bar starts under the marker, in the lower half.
  const QImage picture = w.grab().toImage();
  EXPECT_EQ(picture.pixelColor(970, 36), QColor(65, 122, 238));
  EXPECT_EQ(picture.pixelColor(950, 36), QColor(Qt::black));
  EXPECT_EQ(picture.pixelColor(960, 10), QColor(255, 255, 0));  // the marker line

  // 20 pixels to the left in 2 s: 100 s later, no fling; playback follows after the rest.
  Mouse(&w, QEvent::MouseButtonPress, 900, Qt::LeftButton, 10000);
  Mouse(&w, QEvent::MouseMove, 890, Qt::LeftButton, 11000);
  Mouse(&w, QEvent::MouseMove, 880, Qt::LeftButton, 12000);
  Mouse(&w, QEvent::MouseButtonRelease, 880, Qt::NoButton, 12000);
  EXPECT_EQ(w.cursor(), day[0].start + 100);
  EXPECT_EQ(played.size(), 1u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return played.size() == 2; }, 5000));
  EXPECT_EQ(played.back(), day[0].start + 100);
}

}  // namespace
