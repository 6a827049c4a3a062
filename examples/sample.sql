-- A sample model database: how a small trading firm handles a customer's
-- order. The build makes sample.db from this script with
--
--     sqlite3 -bail sample.db ".read sample.sql"
--
-- and tests/sample checks that the editor loads it and that saving the
-- loaded model writes these rows again, one for one and in this order.
--
-- Layout of the rows (the order a save writes them in):
--   * levels depth-first, starting at the root;
--   * for each level first its Arches rows, then, element by element, the
--     Relations rows of the element's designed table, the rows of the
--     element's child level (for a decomposed process) and the element's
--     own Objects row;
--   * a loaded level holds its switches first, then its objects, then its
--     processes, each kind in the order of its numbers, and an arch is found
--     through its object, so a level's arches are listed object by object.
--
-- Stored IDs: the numbers of the processes on the way down, then the
-- element's own number among its kind, then "п" for a process, "s" for a
-- switch and nothing for an object: 2п, 2, 1.2.1s.
--
-- Element sizes are the editor's defaults: Width is the height on the
-- canvas, Length the breadth (process 80 x 150, object 80 x 120,
-- switch 100 x 50). Everything fits a 1000 x 1000 canvas.
--
-- Arch shifts are the ones the editor gives: an arch that starts at an
-- output mark of a switch starts 10 pixels right of the switch
-- (FirstShiftX 10); for a split with n outputs the k-th mark (k from 0)
-- lies (4k + 2 - 2n) * 5 pixels below the middle, a join's only output
-- lies on the middle. An arch that ends at a switch ends 10 pixels left of
-- it (SecondShiftX -10).

BEGIN;

-- The three tables of a stored model, made exactly as the editor makes
-- them. Their column order is part of the format.
Create Table Objects(ID varchar(50),UpperName varchar(255),LowerName varchar(255),TableName varchar(255),X integer,Y integer,Width integer,Length integer,SwitchNum integer);
Create Table Arches(FirstObj_ID varchar(50),SecondObj_ID varchar(50),FirstShiftX int,FirstShiftY int,SecondShiftX int, SecondShiftY int);
Create Table Relations(FirstField varchar(255),SecondField varchar(255));

-- Tables designed for objects of the model, as the table designer makes
-- them: the first field is always ID.
Create Table [Customers]([ID] int,[Name] varchar(40),[City] varchar(30),[Phone] varchar(20));
Create Table [Goods]([ID] int,[Name] varchar(40),[Price] int,[InStock] int);
Create Table [Orders]([ID] int,[Customer] int,[Good] int,[Quantity] int,[Note] varchar(80));
Create Table [Waybills]([ID] int,[Order] int,[Address] varchar(80),[Courier] char);
Create Table [Invoices]([ID] int,[Order] int,[Customer] int,[Amount] int);
Create Table [CreditLimits]([ID] int,[Customer] int,[Amount] int);


-- ===== Root level: the order from the customer's request to delivery =====
--
--   Customer -> 1п Sales manager -> Заказ -+-> 2п Storekeeper -> Накладная -+-> 3п Courier
--                                          +-> 4п Accountant  -> Счёт ------+

Insert into Arches values('1','1п',0,0,0,0);
Insert into Arches values('1п','2',0,0,0,0);
Insert into Arches values('2','2п',0,0,0,0);
Insert into Arches values('2','4п',0,0,0,0);
Insert into Arches values('2п','3',0,0,0,0);
Insert into Arches values('3','3п',0,0,0,0);
Insert into Arches values('4п','4',0,0,0,0);
Insert into Arches values('4','3п',0,0,0,0);

-- Objects, each after the foreign keys of its table.
Insert into Objects values('1','Customer','','Customers',15,160,80,120,0);

Insert into Relations values('Orders.Customer','Customers.ID');
Insert into Relations values('Orders.Good','Goods.ID');
Insert into Objects values('2','Заказ','','Orders',340,160,80,120,0);

Insert into Relations values('Waybills.Order','Orders.ID');
Insert into Objects values('3','Накладная','','Waybills',690,60,80,120,0);

Insert into Relations values('Invoices.Order','Orders.ID');
Insert into Relations values('Invoices.Customer','Customers.ID');
Insert into Objects values('4','Счёт','','Invoices',690,300,80,120,0);


-- ===== Level of 1п "Принимает заказ": a new customer is registered, a =====
-- ===== known one has their credit checked                             =====
--
--   Заявка -> split 1.1s -+-> Новый клиент ------> 1.1п registers -> Карточка -------+-> join 1.2s -> Принятый заказ
--                         +-> Постоянный клиент -> 1.2п credit check -> Credit approval -+

Insert into Arches values('1.1','1.1s',0,0,-10,0);
Insert into Arches values('1.1s','1.2',10,-10,0,0);
Insert into Arches values('1.2','1.1п',0,0,0,0);
Insert into Arches values('1.1s','1.3',10,10,0,0);
Insert into Arches values('1.3','1.2п',0,0,0,0);
Insert into Arches values('1.1п','1.4',0,0,0,0);
Insert into Arches values('1.4','1.2s',0,0,-10,0);
Insert into Arches values('1.2п','1.5',0,0,0,0);
Insert into Arches values('1.5','1.2s',0,0,-10,0);
Insert into Arches values('1.2s','1.6',10,0,0,0);

Insert into Objects values('1.1s','','','',160,250,100,50,2);
Insert into Objects values('1.2s','','','',780,250,100,50,-2);
Insert into Objects values('1.1','Заявка клиента','','',15,260,80,120,0);
Insert into Objects values('1.2','Новый клиент','','',275,150,80,120,0);
Insert into Objects values('1.3','Постоянный клиент','','',275,370,80,120,0);
Insert into Objects values('1.4','Карточка клиента','','',595,150,80,120,0);
Insert into Objects values('1.5','Credit approval','','',595,370,80,120,0);
Insert into Objects values('1.6','Принятый заказ','','',855,260,80,120,0);
Insert into Objects values('1.1п','Менеджер по продажам','Регистрирует клиента','',420,150,80,150,0);


-- ===== Level of 1.2п "Checks the credit limit": three outcomes =====
--
--   Кредитный лимит -> 1.2.1п -> Задолженность -> split 1.2.1s -+-> Одобрено
--                                                              +-> Нужна предоплата
--                                                              +-> Отказано

Insert into Arches values('1.2.1','1.2.1п',0,0,0,0);
Insert into Arches values('1.2.1п','1.2.2',0,0,0,0);
Insert into Arches values('1.2.2','1.2.1s',0,0,-10,0);
Insert into Arches values('1.2.1s','1.2.3',10,-20,0,0);
Insert into Arches values('1.2.1s','1.2.4',10,0,0,0);
Insert into Arches values('1.2.1s','1.2.5',10,20,0,0);

Insert into Objects values('1.2.1s','','','',500,190,100,50,3);
Insert into Relations values('CreditLimits.Customer','Customers.ID');
Insert into Objects values('1.2.1','Кредитный лимит','','CreditLimits',20,200,80,120,0);
Insert into Objects values('1.2.2','Задолженность','','',350,200,80,120,0);
Insert into Objects values('1.2.3','Одобрено','','',620,60,80,120,0);
Insert into Objects values('1.2.4','Нужна предоплата','','',620,200,80,120,0);
Insert into Objects values('1.2.5','Отказано','','',620,340,80,120,0);
Insert into Objects values('1.2.1п','Credit controller','Сверяет задолженность','',170,200,80,150,0);

-- ===== End of level 1.2п =====

Insert into Objects values('1.2п','Credit controller','Checks the credit limit','',420,370,80,150,0);

-- ===== End of level 1п =====

Insert into Objects values('1п','Менеджер по продажам','Принимает заказ','',160,160,80,150,0);


-- ===== Level of 2п "Комплектует заказ": three jobs joined into one =====
--
--   Товар ---> 2.1п reserves -> Резерв ----+
--   Тара ----> 2.2п packs ----> Упаковка --+-> join 2.1s -> Собранный заказ
--   Pick list -> 2.3п prints -> Накладная -+

Insert into Arches values('2.1','2.1п',0,0,0,0);
Insert into Arches values('2.2','2.2п',0,0,0,0);
Insert into Arches values('2.3','2.3п',0,0,0,0);
Insert into Arches values('2.1п','2.4',0,0,0,0);
Insert into Arches values('2.4','2.1s',0,0,-10,0);
Insert into Arches values('2.2п','2.5',0,0,0,0);
Insert into Arches values('2.5','2.1s',0,0,-10,0);
Insert into Arches values('2.3п','2.6',0,0,0,0);
Insert into Arches values('2.6','2.1s',0,0,-10,0);
Insert into Arches values('2.1s','2.7',10,0,0,0);

Insert into Objects values('2.1s','','','',540,210,100,50,-3);
Insert into Objects values('2.1','Товар','','Goods',20,60,80,120,0);
Insert into Objects values('2.2','Тара','','',20,220,80,120,0);
Insert into Objects values('2.3','Pick list','','',20,380,80,120,0);
Insert into Objects values('2.4','Резерв','','',350,60,80,120,0);
Insert into Objects values('2.5','Упаковка','','',350,220,80,120,0);
Insert into Objects values('2.6','Накладная','','',350,380,80,120,0);
Insert into Objects values('2.7','Собранный заказ','','',620,220,80,120,0);
Insert into Objects values('2.1п','Кладовщик','Резервирует товар','',170,60,80,150,0);
Insert into Objects values('2.2п','Упаковщик','Упаковывает заказ','',170,220,80,150,0);
Insert into Objects values('2.3п','Clerk','Prints the waybill','',170,380,80,150,0);

-- ===== End of level 2п =====

Insert into Objects values('2п','Кладовщик','Комплектует заказ','',510,60,80,150,0);
Insert into Objects values('3п','Pat O''Neil','Delivers the customer''s order','',840,180,80,150,0);
Insert into Objects values('4п','Бухгалтер','Выставляет счёт','',510,300,80,150,0);

COMMIT;
