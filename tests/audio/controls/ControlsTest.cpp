/*
 * Works four audio controls directly, with no window around them, and checks both the state they
 * report and the callbacks they fire. The knob and slider tests log callbacks into a string list:
 * setters run first and must leave the list empty, then simulated user input must fill it with the
 * right events in order. The display tests show their widgets first, because a mouse press and the
 * scrolling are checked on a live widget.
 */
#include "audio/controls/Knob.h"
#include "audio/controls/LEDDisplay.h"
#include "audio/controls/MMSlider.h"
#include "audio/controls/ScrollingText.h"
#include "support/Gui.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

TEST(Knob, KeepsItsValueOnTheScaleAndTellsOnlyTheUsersTurns) {
    TKnob knob;
    QStringList events;
    knob.OnTurn = [&] { events << QString("turn %1").arg(knob.KnobValue()); };
    knob.OnDblClick = [&] { events << "dblclick"; };
    knob.OnEnter = [&] { events << "enter"; };

    knob.SetScaleMinValue(-32768);
    knob.SetScaleMaxValue(32768);
    knob.SetKnobValue(1000.4);
    EXPECT_DOUBLE_EQ(knob.KnobValue(), 1000.4);
    knob.SetKnobValue(99999);
    EXPECT_EQ(knob.KnobValue(), 32768);
    // A smaller scale takes the value with it.
    knob.SetScaleMaxValue(3);
    EXPECT_EQ(knob.KnobValue(), 3);
    EXPECT_EQ(knob.value(), 3);
    EXPECT_TRUE(events.isEmpty());

    knob.SetKnobValue(1);
    // The step starts from 1 and the handler reads the knob as it runs, so "turn 2" shows that the
    // value changes before OnTurn is called.
    knob.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QTest::mouseDClick(&knob, Qt::LeftButton);
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&knob, &focus);
    EXPECT_EQ(events.first(), "turn 2");
    EXPECT_TRUE(events.contains("dblclick"));
    EXPECT_EQ(events.last(), "enter");
}

TEST(MMSlider, FloatingValuesAndTheTrackingEvents) {
    TMMSlider slider(Qt::Vertical);
    QStringList events;
    slider.OnTrack = [&] { events << "track"; };
    slider.OnTrackEnd = [&] { events << QString("end %1").arg(slider.Value()); };
    slider.OnSlide = [&] { events << "slide"; };

    // A small range keeps fractions; the value stays within the range.
    slider.SetRange(12, -12);
    // The ends were passed with the larger one first and come back sorted.
    EXPECT_EQ(slider.Min(), -12);
    EXPECT_EQ(slider.Max(), 12);
    slider.SetValue(3.7);
    EXPECT_DOUBLE_EQ(slider.Value(), 3.7);
    slider.SetValue(40);
    EXPECT_EQ(slider.Value(), 12);
    slider.SetMax(300000);
    slider.SetValue(123456);
    EXPECT_EQ(slider.Value(), 123456);
    // Qt's own integer position counts from the lower end: 123456 - (-12). The drag below relies
    // on this, since position 1012 stands for the value 1000.
    EXPECT_EQ(slider.value(), 123456 + 12);
    EXPECT_TRUE(events.isEmpty());

    // A drag: press, moves, release.
    slider.setSliderDown(true);
    slider.setSliderPosition(1012);
    slider.setSliderDown(false);
    EXPECT_EQ(events, (QStringList{"track", "track", "slide", "end 1000"}));
    EXPECT_FALSE(slider.Tracking());

    // A key: one change that ends at once.
    events.clear();
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(events, (QStringList{"slide", "end 1001"}));
}

TEST(LEDDisplay, ShowsItsTextAndTellsPresses) {
    TLEDDisplay led(12, "0:00:00");
    EXPECT_EQ(led.Text(), "0:00:00");
    EXPECT_EQ(led.Digits(), 12);
    led.SetText("1:02.345");
    EXPECT_EQ(led.Text(), "1:02.345");
    int presses = 0;
    led.OnMouseDown = [&] { ++presses; };
    led.show();
    QTest::mousePress(&led, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // The hint makes room for the twelve digits given to the constructor, even though the text
    // shown is shorter.
    EXPECT_GT(led.sizeHint().width(), led.fontMetrics().horizontalAdvance("888888888888"));
    EXPECT_FALSE(led.grab().isNull());
}

TEST(ScrollingText, RunsFromRightToLeftWhileShownWithText) {
    TScrollingText text;
    text.resize(200, 20);
    text.SetText("Playing -song.mp3");
    EXPECT_EQ(text.Offset(), 200);
    text.show();
    // The offset starts at the widget's width, 200, and timing varies, so the test waits for more
    // than ten pixels of travel instead of an exact place.
    ASSERT_TRUE(WaitUntil([&] { return text.Offset() < 190; }));
}
