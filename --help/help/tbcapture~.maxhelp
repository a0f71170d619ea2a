{
	"patcher" : {
		"fileversion" : 1,
		"rect" : [ 100.0, 100.0, 720, 640 ],
		"boxes" : [
			{
				"box" : {
					"id" : "obj-1",
					"maxclass" : "newobj",
					"text" : "p basic",
					"numinlets" : 0,
					"numoutlets" : 0,
					"outlettype" : [],
					"patcher" : {
					"fileversion" : 1,
					"rect" : [ 100.0, 100.0, 700, 600 ],
					"showontab" : 1,
					"boxes" : [
						{
							"box" : {
								"id" : "obj-1",
								"maxclass" : "newobj",
								"text" : "js helpname.js tbcapture~",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 10, 189, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-2",
								"maxclass" : "newobj",
								"text" : "js helpdetails.js tbcapture~",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "", "" ],
								"patching_rect" : [ 10, 45, 210, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-3",
								"maxclass" : "comment",
								"text" : "1. Turn audio on: click the loudspeaker.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 90, 300, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-4",
								"maxclass" : "ezdac~",
								"text" : "",
								"numinlets" : 2,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 320, 80, 45, 45 ]
							}
						},
						{
							"box" : {
								"id" : "obj-5",
								"maxclass" : "newobj",
								"text" : "buffer~ tbcapture-basic 4000 1",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "float", "bang" ],
								"patching_rect" : [ 10, 130, 224, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-6",
								"maxclass" : "comment",
								"text" : "A 4-second buffer~ to record into, and a tone to record (in sigmode 1 a control signal of 0 or more records).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 160, 560, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-7",
								"maxclass" : "newobj",
								"text" : "cycle~ 220",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 190, 84, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-8",
								"maxclass" : "newobj",
								"text" : "sig~ 1",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 120, 190, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-9",
								"maxclass" : "newobj",
								"text" : "tbcapture~ 1 tbcapture-basic",
								"numinlets" : 4,
								"numoutlets" : 5,
								"outlettype" : [ "signal", "float", "float", "bang", "" ],
								"patching_rect" : [ 10, 225, 210, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-10",
								"maxclass" : "newobj",
								"text" : "print recend",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 300, 260, 98, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-11",
								"maxclass" : "comment",
								"text" : "A reader follows the recording position and plays what was just recorded:",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 260, 280, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-12",
								"maxclass" : "newobj",
								"text" : "loadbang",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "bang" ],
								"patching_rect" : [ 10, 290, 70, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-13",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 90, 290, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-14",
								"maxclass" : "newobj",
								"text" : "tbreader~ 1 tbcapture-basic",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "signal", "" ],
								"patching_rect" : [ 10, 320, 203, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-15",
								"maxclass" : "newobj",
								"text" : "*~ 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 355, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-16",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 400, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-17",
								"maxclass" : "comment",
								"text" : "2. Start recording: you hear what is recorded.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 400, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-18",
								"maxclass" : "message",
								"text" : "stop",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 430, 42, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-19",
								"maxclass" : "comment",
								"text" : "3. Stop (the buffer~ is redrawn).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 430, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-20",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 460, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-21",
								"maxclass" : "comment",
								"text" : "Go on where recording stopped (append 1).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 460, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-22",
								"maxclass" : "message",
								"text" : "loop 1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 490, 56, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-23",
								"maxclass" : "comment",
								"text" : "At the end of the buffer go on from its start.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 490, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-24",
								"maxclass" : "message",
								"text" : "all",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 520, 35, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-25",
								"maxclass" : "comment",
								"text" : "Record into the whole buffer.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 520, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-26",
								"maxclass" : "message",
								"text" : "min 500, max 1500",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 550, 133, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-27",
								"maxclass" : "comment",
								"text" : "Record into 500 .. 1500 ms only.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 550, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-28",
								"maxclass" : "message",
								"text" : "print",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 580, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-29",
								"maxclass" : "comment",
								"text" : "Post the settings to the Max window.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 580, 420, 20 ]
							}
						}
					],
					"lines" : [
						{
							"patchline" : {
								"source" : [ "obj-7", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-8", 0 ],
								"destination" : [ "obj-9", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-9", 3 ],
								"destination" : [ "obj-10", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-12", 0 ],
								"destination" : [ "obj-13", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-13", 0 ],
								"destination" : [ "obj-14", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-9", 0 ],
								"destination" : [ "obj-14", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-14", 0 ],
								"destination" : [ "obj-15", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-15", 0 ],
								"destination" : [ "obj-4", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-15", 0 ],
								"destination" : [ "obj-4", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-16", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-18", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-20", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-22", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-24", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-26", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-28", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						}
					]
				},
					"patching_rect" : [ 10, 10, 63, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-2",
					"maxclass" : "newobj",
					"text" : "p modes",
					"numinlets" : 0,
					"numoutlets" : 0,
					"outlettype" : [],
					"patcher" : {
					"fileversion" : 1,
					"rect" : [ 100.0, 100.0, 700, 600 ],
					"showontab" : 1,
					"boxes" : [
						{
							"box" : {
								"id" : "obj-1",
								"maxclass" : "newobj",
								"text" : "js helpname.js tbcapture~",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 10, 189, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-2",
								"maxclass" : "newobj",
								"text" : "js helpdetails.js tbcapture~",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "", "" ],
								"patching_rect" : [ 10, 45, 210, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-3",
								"maxclass" : "comment",
								"text" : "1. Turn audio on: click the loudspeaker.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 90, 300, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-4",
								"maxclass" : "ezdac~",
								"text" : "",
								"numinlets" : 2,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 320, 80, 45, 45 ]
							}
						},
						{
							"box" : {
								"id" : "obj-5",
								"maxclass" : "newobj",
								"text" : "buffer~ tbcapture-modes 4000 1",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "float", "bang" ],
								"patching_rect" : [ 10, 130, 224, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-6",
								"maxclass" : "comment",
								"text" : "A 4-second buffer~ to record into, and a tone to record (in sigmode 1 a control signal of 0 or more records).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 160, 560, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-7",
								"maxclass" : "newobj",
								"text" : "cycle~ 220",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 190, 84, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-8",
								"maxclass" : "newobj",
								"text" : "sig~ 1",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 120, 190, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-9",
								"maxclass" : "newobj",
								"text" : "tbcapture~ 1 tbcapture-modes",
								"numinlets" : 4,
								"numoutlets" : 5,
								"outlettype" : [ "signal", "float", "float", "bang", "" ],
								"patching_rect" : [ 10, 225, 210, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-10",
								"maxclass" : "newobj",
								"text" : "print recend",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 300, 260, 98, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-11",
								"maxclass" : "comment",
								"text" : "A reader follows the recording position and plays what was just recorded:",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 260, 280, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-12",
								"maxclass" : "newobj",
								"text" : "loadbang",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "bang" ],
								"patching_rect" : [ 10, 290, 70, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-13",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 90, 290, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-14",
								"maxclass" : "newobj",
								"text" : "tbreader~ 1 tbcapture-modes",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "signal", "" ],
								"patching_rect" : [ 10, 320, 203, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-15",
								"maxclass" : "newobj",
								"text" : "*~ 0.5",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "signal" ],
								"patching_rect" : [ 10, 355, 60, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-16",
								"maxclass" : "message",
								"text" : "start",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 400, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-17",
								"maxclass" : "comment",
								"text" : "2. Start recording.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 400, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-18",
								"maxclass" : "message",
								"text" : "append 0",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 430, 70, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-19",
								"maxclass" : "comment",
								"text" : "3. Every start begins at the range start.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 430, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-20",
								"maxclass" : "message",
								"text" : "sigmode 1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 460, 77, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-21",
								"maxclass" : "comment",
								"text" : "The control signal gates recording (after start).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 460, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-22",
								"maxclass" : "message",
								"text" : "-1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 490, 28, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-23",
								"maxclass" : "comment",
								"text" : "Control below 0: back to the range start (append 0; with append 1 recording pauses).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 490, 420, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-24",
								"maxclass" : "message",
								"text" : "1",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 520, 21, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-25",
								"maxclass" : "comment",
								"text" : "Control 0 or more: recording goes on.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 520, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-26",
								"maxclass" : "message",
								"text" : "sigmode 0, mixmode 2",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 550, 154, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-27",
								"maxclass" : "comment",
								"text" : "Add to what the buffer holds (0 replaces, 1 cross-mixes).",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 550, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-28",
								"maxclass" : "message",
								"text" : "mixmode 0",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 580, 77, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-29",
								"maxclass" : "comment",
								"text" : "Replace again.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 580, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-30",
								"maxclass" : "message",
								"text" : "pos 0",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 610, 49, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-31",
								"maxclass" : "comment",
								"text" : "Move the recording position.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 610, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-32",
								"maxclass" : "message",
								"text" : "draw",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 640, 42, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-33",
								"maxclass" : "comment",
								"text" : "Redraw the buffer~ now.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 640, 420, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-34",
								"maxclass" : "message",
								"text" : "stop",
								"numinlets" : 2,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 670, 42, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-35",
								"maxclass" : "comment",
								"text" : "Stop.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 180, 670, 420, 20 ]
							}
						}
					],
					"lines" : [
						{
							"patchline" : {
								"source" : [ "obj-7", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-8", 0 ],
								"destination" : [ "obj-9", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-9", 3 ],
								"destination" : [ "obj-10", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-12", 0 ],
								"destination" : [ "obj-13", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-13", 0 ],
								"destination" : [ "obj-14", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-9", 0 ],
								"destination" : [ "obj-14", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-14", 0 ],
								"destination" : [ "obj-15", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-15", 0 ],
								"destination" : [ "obj-4", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-15", 0 ],
								"destination" : [ "obj-4", 1 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-16", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-18", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-20", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-22", 0 ],
								"destination" : [ "obj-8", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-24", 0 ],
								"destination" : [ "obj-8", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-26", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-28", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-30", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-32", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						},
						{
							"patchline" : {
								"source" : [ "obj-34", 0 ],
								"destination" : [ "obj-9", 0 ]
							}
						}
					]
				},
					"patching_rect" : [ 110, 10, 63, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-3",
					"maxclass" : "newobj",
					"text" : "p ?",
					"numinlets" : 0,
					"numoutlets" : 0,
					"outlettype" : [],
					"patcher" : {
					"fileversion" : 1,
					"rect" : [ 100.0, 100.0, 700, 600 ],
					"showontab" : 1,
					"boxes" : [
						{
							"box" : {
								"id" : "obj-1",
								"maxclass" : "newobj",
								"text" : "js helpname.js tbcapture~",
								"numinlets" : 1,
								"numoutlets" : 1,
								"outlettype" : [ "" ],
								"patching_rect" : [ 10, 10, 189, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-2",
								"maxclass" : "newobj",
								"text" : "js helpdetails.js tbcapture~",
								"numinlets" : 1,
								"numoutlets" : 2,
								"outlettype" : [ "", "" ],
								"patching_rect" : [ 10, 45, 210, 22 ]
							}
						},
						{
							"box" : {
								"id" : "obj-3",
								"maxclass" : "comment",
								"text" : "Right-click the object and choose Open Reference for every message, attribute and inlet. Names marked @ are attributes: they can also be given in the object box as @name value; the others are messages only.",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 80, 600, 60 ]
							}
						},
						{
							"box" : {
								"id" : "obj-4",
								"maxclass" : "comment",
								"text" : "tbcapture~ - part of tonbank objects, version 0.3.2",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 140, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-5",
								"maxclass" : "comment",
								"text" : "Arguments: tbcapture~ [channels=1] [buffer]",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 160, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-6",
								"maxclass" : "comment",
								"text" : "Inlets: 1:Messages/Audio signal (one inlet per channel), 2:Control signal, 3:Min point, 4:Max point",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 180, 640, 40 ]
							}
						},
						{
							"box" : {
								"id" : "obj-7",
								"maxclass" : "comment",
								"text" : "Outlets: 1:Position signal, 2:Min point, 3:Max point, 4:Bang at range end, 5:Attributes",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 200, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-8",
								"maxclass" : "comment",
								"text" : "Methods:",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 220, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-9",
								"maxclass" : "comment",
								"text" : "    help: shows this help",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 240, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-10",
								"maxclass" : "comment",
								"text" : "    set/@buffer [name]: set buffer or reinit",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 260, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-11",
								"maxclass" : "comment",
								"text" : "    reset: reset min/max recording points and recording offset",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 280, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-12",
								"maxclass" : "comment",
								"text" : "    print: print current settings",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 300, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-13",
								"maxclass" : "comment",
								"text" : "    @sigmode 0/1: specify message or signal triggered recording",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 320, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-14",
								"maxclass" : "comment",
								"text" : "    @append 0/1: reset recording position or append to current position",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 340, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-15",
								"maxclass" : "comment",
								"text" : "    @loop 0/1: switches looping off/on",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 360, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-16",
								"maxclass" : "comment",
								"text" : "    @mixmode 0/1/2: specify how audio signal should be mixed in (none/mixed/added)",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 380, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-17",
								"maxclass" : "comment",
								"text" : "    @min {unit}: set minimum recording point",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 400, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-18",
								"maxclass" : "comment",
								"text" : "    @max {unit}: set maximum recording point",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 420, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-19",
								"maxclass" : "comment",
								"text" : "    all: select entire buffer length",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 440, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-20",
								"maxclass" : "comment",
								"text" : "    @pos {unit}: set recording position",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 460, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-21",
								"maxclass" : "comment",
								"text" : "    bang/start: start recording",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 480, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-22",
								"maxclass" : "comment",
								"text" : "    stop: stop recording",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 500, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-23",
								"maxclass" : "comment",
								"text" : "    refresh: checks buffer and refreshes outlets",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 520, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-24",
								"maxclass" : "comment",
								"text" : "    @units 0/1/2/3: set units to frames/buffer size/ms/s",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 540, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-25",
								"maxclass" : "comment",
								"text" : "    @sclmode 0/1/2/3: set range of position output to units/units in loop/buffer/loop",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 560, 640, 20 ]
							}
						},
						{
							"box" : {
								"id" : "obj-26",
								"maxclass" : "comment",
								"text" : "    draw: redraw buffer immediately (it is also redrawn while recording and at every stop)",
								"numinlets" : 1,
								"numoutlets" : 0,
								"outlettype" : [],
								"patching_rect" : [ 10, 580, 640, 20 ]
							}
						}
					],
					"lines" : [
					]
				},
					"patching_rect" : [ 210, 10, 60, 22 ]
				}
			}
		],
		"lines" : [
		]
	}
}
